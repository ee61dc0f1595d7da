#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <emscripten/html5.h>

#include "frontend/front_end.h"
#include "picture/picture_fit.h"
#include "web/wait_strategy.h"

namespace rays {

class CanvasPicture;

// The platform of a web page (web/index.html): the picture on a canvas, drawn at the
// display's refresh; the keys of the page; the character screen as text over the picture.
// The program runs on the page's one thread and is suspended (Asyncify) while it waits, so
// the browser handles its events, keys included, only then and in the polls of a long
// stretch of work.
class WebPlatform final : public FrontEnd {
public:
    WebPlatform(WaitStrategy strategy, bool screensaver);
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

    void writeText(std::string_view text) override;
    void clearText() override;
    Clock::time_point now() override { return Clock::now(); }
    // A page always has its keyboard: an error report waits for a key.
    bool interactive() override { return true; }

    // After a run: the end line on the page until a key or a click asks for another run.
    void awaitAnotherRun();

protected:
    std::unique_ptr<PictureBackend> openPicture(std::string& why) override;
    void pictureClosed() override;
    bool sleepUntil(Clock::time_point wake) override;
    // Keys reach the page only while the program is suspended, so a long stretch of work
    // (the drawing polls after every bar and never waits) gives the browser a turn now and
    // then.
    void lookForKeys() override;
    void writeError(std::string_view line) override;

private:
    static EM_BOOL onKeyDown(int eventType, const EmscriptenKeyboardEvent* event, void* self);
    static EM_BOOL onClick(int eventType, const EmscriptenMouseEvent* event, void* self);
    static EM_BOOL onMouseMove(int eventType, const EmscriptenMouseEvent* event, void* self);
    static EM_BOOL onAnimationFrame(double time, void* self);
    void sleepFor(Clock::duration duration);

    WaitStrategy strategy_;
    std::string text_;
    CanvasPicture* canvas_ = nullptr;  // the picture, while it is open
    bool ended_ = false;
    bool anotherRunAsked_ = false;
    Clock::time_point lastYield_;
    std::optional<std::pair<long, long>> pointerAt_;  // on the screen, when first seen
};

}  // namespace rays
