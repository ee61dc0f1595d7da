#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <emscripten/html5.h>

#include "frontend/front_end.h"
#include "picture/picture_fit.h"
#include "web/touch_gestures.h"
#include "web/wait_strategy.h"

namespace rays {

class CanvasPicture;

// The platform of a web page (web/index.html): the picture on a canvas, drawn at the
// display's refresh; the keys and touches of the page; the character screen as text over
// the picture. The program runs on the page's one thread and is suspended (Asyncify) while
// it waits, so the browser handles its events, keys included, only then and in the polls of
// a long stretch of work.
//
// A reader who asks for less motion (prefers-reduced-motion) gets the finished picture,
// still: the drawing is not shown, and the animation stands on its first frame until the
// page's play control is pressed. The control pauses and plays it for everyone.
class WebPlatform final : public FrontEnd {
public:
    // `screensaverRound`, when set, in place of the program's minute.
    WebPlatform(WaitStrategy strategy, bool screensaver,
                std::optional<std::chrono::milliseconds> screensaverRound);
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

    void writeText(std::string_view text) override;
    void clearText() override;
    // A page always has its keyboard: an error report waits for a key.
    bool interactive() override { return true; }

    // After a run: the end line on the page until a key, a click or a tap asks for another
    // run.
    void awaitAnotherRun();

    // A touch on the picture has ended (web/page.js follows the fingers): a gesture is the
    // key it stands for, and after a run a tap asks for another.
    void touchEnded(const TouchTrack& track);

protected:
    std::unique_ptr<PictureBackend> openPicture(std::string& why) override;
    void pictureClosed() override;
    void animationStarting() override;
    bool sleepUntil(Clock::time_point wake) override;
    // Keys reach the page only while the program is suspended, so a long stretch of work
    // (the drawing polls after every bar and never waits) gives the browser a turn now and
    // then.
    void lookForKeys() override;
    void writeError(std::string_view line) override;

private:
    static EM_BOOL onKeyDown(int eventType, const EmscriptenKeyboardEvent* event, void* self);
    static EM_BOOL onClick(int eventType, const EmscriptenMouseEvent* event, void* self);
    static EM_BOOL onPlayClick(int eventType, const EmscriptenMouseEvent* event, void* self);
    static EM_BOOL onMouseMove(int eventType, const EmscriptenMouseEvent* event, void* self);
    static EM_BOOL onAnimationFrame(double time, void* self);
    void sleepFor(Clock::duration duration);
    // A key from the keyboard or a gesture, for the program.
    void typed(const KeyString& key);
    void showPlayControl();

    WaitStrategy strategy_;
    bool screensaver_;
    std::string text_;
    CanvasPicture* canvas_ = nullptr;  // the picture, while it is open
    bool ended_ = false;
    bool anotherRunAsked_ = false;
    bool lessMotion_ = false;  // asked for when this run's picture opened
    bool animating_ = false;
    bool still_ = false;  // the animation stands on the frame on view until play is asked
    TouchGestures gestures_;
    Clock::time_point lastYield_;
    std::optional<std::pair<long, long>> pointerAt_;  // on the screen, when first seen
};

}  // namespace rays
