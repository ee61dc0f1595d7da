#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <emscripten/html5.h>

#include "frontend/key_arrival.h"
#include "picture/picture_fit.h"
#include "seam/platform.h"
#include "web/wait_strategy.h"

namespace rays {

// The platform of a web page (web/index.html): the picture on a canvas, drawn at the
// display's refresh; the keys of the page; the character screen as text over the picture.
// The program runs on the page's one thread and is suspended (Asyncify) while it waits, so
// the browser handles its events, keys included, only then and in the polls of a long
// stretch of work.
class WebPlatform final : public Platform {
public:
    explicit WebPlatform(WaitStrategy strategy);
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

    void writeText(std::string_view text) override;
    void clearText() override;
    bool enterGraphics() override;
    void showPage(const Page& visible) override;
    void leaveGraphics() override;
    KeyString takeKey() override;
    Clock::time_point now() override { return Clock::now(); }
    void waitUntil(Clock::time_point deadline) override;
    // A page always has its keyboard: an error report waits for a key.
    bool interactive() override { return true; }
    // The page's title shows the frame delay, as the window's does.
    void frameDelayChanged(float frameDelay) override;

    // After a run: the end line on the page until a key or a click asks for another run.
    void awaitAnotherRun();

private:
    static EM_BOOL onKeyDown(int eventType, const EmscriptenKeyboardEvent* event, void* self);
    static EM_BOOL onClick(int eventType, const EmscriptenMouseEvent* event, void* self);
    static EM_BOOL onAnimationFrame(double time, void* self);
    void sleepFor(Clock::duration duration);
    void placeCanvas();
    void present();

    WaitStrategy strategy_;
    KeyArrival arrival_;
    std::string text_;
    const Page* visible_ = nullptr;
    bool graphics_ = false;
    bool changed_ = false;
    bool ended_ = false;
    bool anotherRunAsked_ = false;
    Clock::time_point lastYield_;
    PictureRect placed_{};
    double placedRatio_ = 0;
    std::array<std::uint32_t, ScreenWidth * ScreenHeight> rgba_{};
};

}  // namespace rays
