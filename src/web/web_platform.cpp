#include "web/web_platform.h"

#include <emscripten.h>

#include <cmath>
#include <cstdlib>
#include <iostream>

#include "web/canvas_picture.h"
#include "web/web_keys.h"

namespace rays {

// The page's side of each call is in web/page.js (the object raysPage).
// JavaScript, not C++: the formatter would split its operators (!== into != =).
// clang-format off
EM_JS(void, raysSetText, (const char* text), { raysPage.setText(UTF8ToString(text)); });
EM_JS(void, raysShowEnded, (int shown), { raysPage.showEnded(shown !== 0); });
EM_ASYNC_JS(void, raysSleepThenMessage, (unsigned milliseconds), {
    await raysPage.sleepThenMessage(milliseconds);
});
EM_ASYNC_JS(void, raysYieldToBrowser, (), { await raysPage.nextTask(); });
EM_ASYNC_JS(void, raysAwaitNextFrame, (), { await raysPage.nextFrame(); });
// clang-format on

namespace {

// The longest stretch of work (the drawing) between two turns of the browser: one refresh,
// so the picture follows the drawing frame by frame and keys arrive.
constexpr std::chrono::milliseconds LongestWork{16};
// How often the end line looks for the key or click that asks for another run.
constexpr std::chrono::milliseconds EndedLook{50};

}  // namespace

namespace {
FrontEnd::Options webOptions(bool screensaver) {
    FrontEnd::Options options;
    if (screensaver) options.screensaver = FrontEnd::Screensaver::EndedByAStir;
    return options;
}
}  // namespace

WebPlatform::WebPlatform(WaitStrategy strategy, bool screensaver)
    : FrontEnd(webOptions(screensaver)), strategy_(strategy), lastYield_(Clock::now()) {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_FALSE, onKeyDown);
    emscripten_set_click_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_FALSE, onClick);
    if (screensaver)
        emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_FALSE,
                                          onMouseMove);
    emscripten_request_animation_frame_loop(onAnimationFrame, this);
}

void WebPlatform::writeText(std::string_view text) {
    // Between a screensaver's rounds the text would land on the picture.
    if (betweenRounds()) return;
    text_ += text;
    raysSetText(text_.c_str());
}

void WebPlatform::clearText() {
    if (betweenRounds()) return;
    text_.clear();
    raysSetText("");
}

std::unique_ptr<PictureBackend> WebPlatform::openPicture(std::string& why) {
    auto canvas = CanvasPicture::open();
    if (!canvas) {
        why = "this browser gives the page no 2D canvas to draw the picture on";
        return nullptr;
    }
    canvas_ = canvas.get();
    return canvas;
}

void WebPlatform::pictureClosed() {
    canvas_ = nullptr;
    clearText();
}

void WebPlatform::writeError(std::string_view line) { std::cerr << "rays: " << line << std::endl; }

void WebPlatform::lookForKeys() {
    // What arrives during the turn arrives while the program works: this poll meets it.
    if (Clock::now() - lastYield_ < LongestWork) return;
    raysYieldToBrowser();
    lastYield_ = Clock::now();
}

bool WebPlatform::sleepUntil(Clock::time_point wake) {
    const auto current = Clock::now();
    if (wake > current) sleepFor(wake - current);
    lastYield_ = Clock::now();
    // Keys came in through their callbacks meanwhile; there is nothing else to look at.
    return false;
}

void WebPlatform::sleepFor(Clock::duration duration) {
    // Timers count whole milliseconds and cut a fraction off, so the rest of a step (under
    // 1 ms) would come back at once, again and again until the deadline: a busy wait.
    // Rounded up, a step oversleeps instead; the countdown's absolute deadlines take that
    // back over the next steps, so a frame comes out less than 1 ms long.
    const auto milliseconds = static_cast<unsigned>(
        std::ceil(std::chrono::duration<double, std::milli>(duration).count()));
    switch (strategy_) {
        case WaitStrategy::NestedTimer: emscripten_sleep(milliseconds); break;
        case WaitStrategy::TimerThenMessage: raysSleepThenMessage(milliseconds); break;
        case WaitStrategy::NextFrame: raysAwaitNextFrame(); break;
    }
}

void WebPlatform::awaitAnotherRun() {
    ended_ = true;
    anotherRunAsked_ = false;
    raysShowEnded(1);
    while (!anotherRunAsked_) sleepFor(EndedLook);
    raysShowEnded(0);
    ended_ = false;
    startAfresh();
}

EM_BOOL WebPlatform::onKeyDown(int, const EmscriptenKeyboardEvent* event, void* self) {
    auto& platform = *static_cast<WebPlatform*>(self);
    const auto key = keyStringOf(BrowserKey{event->key, event->code, event->ctrlKey != 0,
                                            event->altKey != 0, event->metaKey != 0});
    if (!key) return EM_FALSE;
    if (platform.ended_) {
        // Not the repeats of a key held from the run that just ended (Esc, say).
        if (event->repeat == 0) platform.anotherRunAsked_ = true;
        return EM_FALSE;
    }
    platform.keyTyped(*key);
    return demoActsOn(*key) ? EM_TRUE : EM_FALSE;
}

EM_BOOL WebPlatform::onClick(int, const EmscriptenMouseEvent*, void* self) {
    auto& platform = *static_cast<WebPlatform*>(self);
    if (platform.ended_) platform.anotherRunAsked_ = true;
    return EM_FALSE;
}

EM_BOOL WebPlatform::onMouseMove(int, const EmscriptenMouseEvent* event, void* self) {
    auto& platform = *static_cast<WebPlatform*>(self);
    // As in the window: a page that opens under a still pointer may report
    // it once; only a real move on the screen stirs.
    constexpr long Jolt = 4;
    const std::pair<long, long> at{event->screenX, event->screenY};
    if (!platform.pointerAt_) {
        platform.pointerAt_ = at;
    } else if (std::abs(at.first - platform.pointerAt_->first) > Jolt ||
               std::abs(at.second - platform.pointerAt_->second) > Jolt) {
        platform.pointerAt_.reset();
        if (!platform.ended_) platform.stirred();
    }
    return EM_FALSE;
}

EM_BOOL WebPlatform::onAnimationFrame(double, void* self) {
    auto& platform = *static_cast<WebPlatform*>(self);
    if (platform.canvas_) platform.canvas_->animationFrame();
    return EM_TRUE;
}

}  // namespace rays
