#include "web/web_platform.h"

#include <emscripten.h>

#include <cmath>
#include <iostream>

#include "frontend/frame_delay_title.h"
#include "web/canvas_fit.h"
#include "web/web_keys.h"

namespace rays {

// The page's side of each call is in web/page.js (the object raysPage).
// JavaScript, not C++: the formatter would split its operators (!== into != =).
// clang-format off
EM_JS(int, raysOpenCanvas, (), { return raysPage.openCanvas() ? 1 : 0; });
EM_JS(void, raysCloseCanvas, (), { raysPage.closeCanvas(); });
EM_JS(void, raysPutPicture, (const std::uint32_t* rgba, int width, int height), {
    raysPage.putPicture(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width,
                        height);
});
EM_JS(void, raysSetText, (const char* text), { raysPage.setText(UTF8ToString(text)); });
EM_JS(void, raysStageSize, (int* width, int* height, double* pixelRatio), {
    const size = raysPage.stageSize();
    HEAP32[width >> 2] = size.width;
    HEAP32[height >> 2] = size.height;
    HEAPF64[pixelRatio >> 3] = size.pixelRatio;
});
EM_JS(void, raysPlaceCanvas, (int x, int y, int width, int height, double pixelRatio), {
    raysPage.placeCanvas(x, y, width, height, pixelRatio);
});
EM_JS(void, raysPageChanged, (), { raysPage.pageChanged(); });
EM_JS(void, raysShowEnded, (int shown), { raysPage.showEnded(shown !== 0); });
EM_JS(void, raysSetTitle, (const char* title), { document.title = UTF8ToString(title); });
EM_ASYNC_JS(void, raysSleepThenMessage, (unsigned milliseconds), {
    await raysPage.sleepThenMessage(milliseconds);
});
EM_ASYNC_JS(void, raysYieldToBrowser, (), { await raysPage.nextTask(); });
EM_ASYNC_JS(void, raysAwaitNextFrame, (), { await raysPage.nextFrame(); });
// clang-format on

namespace {

// The longest stretch of work (the drawing) between two looks at the browser: one
// refresh, so the picture follows the drawing frame by frame and keys arrive.
constexpr std::chrono::milliseconds LongestWork{16};
// How often the end line looks for the key or click that asks for another run.
constexpr std::chrono::milliseconds EndedLook{50};

constexpr std::uint32_t rgbaOf(int colour) {
    const Rgb c = paletteColour(colour);
    return std::uint32_t{c.r} | std::uint32_t{c.g} << 8 | std::uint32_t{c.b} << 16 | 0xFF000000u;
}

// The canvas's pixels are bytes R, G, B, A in memory; WebAssembly is little-endian.
constexpr std::array<std::uint32_t, 16> Palette = [] {
    std::array<std::uint32_t, 16> table{};
    for (int colour = 0; colour < 16; ++colour) table[colour] = rgbaOf(colour);
    return table;
}();

}  // namespace

WebPlatform::WebPlatform(WaitStrategy strategy) : strategy_(strategy), lastYield_(Clock::now()) {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_FALSE, onKeyDown);
    emscripten_set_click_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_FALSE, onClick);
    emscripten_request_animation_frame_loop(onAnimationFrame, this);
}

void WebPlatform::writeText(std::string_view text) {
    text_ += text;
    raysSetText(text_.c_str());
}

void WebPlatform::clearText() {
    text_.clear();
    raysSetText("");
}

bool WebPlatform::enterGraphics() {
    if (raysOpenCanvas() == 0) {
        std::cerr << "rays: this browser gives the page no 2D canvas to draw the picture on"
                  << std::endl;
        return false;
    }
    graphics_ = true;
    placed_ = {};
    placeCanvas();
    return true;
}

void WebPlatform::showPage(const Page& visible) {
    visible_ = &visible;
    changed_ = true;
    raysPageChanged();
}

void WebPlatform::leaveGraphics() {
    graphics_ = false;
    visible_ = nullptr;
    raysCloseCanvas();
    clearText();
}

KeyString WebPlatform::takeKey() {
    // Keys reach the page only while the program is suspended, so a long stretch of work
    // (the drawing polls after every bar and never waits) looks at the browser now and then.
    // What arrives then arrives while the program works: this poll meets it.
    if (Clock::now() - lastYield_ >= LongestWork) {
        raysYieldToBrowser();
        lastYield_ = Clock::now();
    }
    return arrival_.take();
}

void WebPlatform::waitUntil(Clock::time_point deadline) {
    arrival_.waitBegan();
    for (auto current = Clock::now(); current < deadline; current = Clock::now())
        sleepFor(deadline - current);
    lastYield_ = Clock::now();
    arrival_.waitEnded();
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
    arrival_ = KeyArrival{};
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
    platform.arrival_.keyArrived(*key);
    return demoActsOn(*key) ? EM_TRUE : EM_FALSE;
}

EM_BOOL WebPlatform::onClick(int, const EmscriptenMouseEvent*, void* self) {
    auto& platform = *static_cast<WebPlatform*>(self);
    if (platform.ended_) platform.anotherRunAsked_ = true;
    return EM_FALSE;
}

EM_BOOL WebPlatform::onAnimationFrame(double, void* self) {
    auto& platform = *static_cast<WebPlatform*>(self);
    if (platform.graphics_) {
        platform.placeCanvas();
        if (platform.changed_) platform.present();
    }
    return EM_TRUE;
}

void WebPlatform::placeCanvas() {
    // Looked at every frame: a resize, a zoom, full screen or a move to a screen of another
    // pixel ratio all change the stage's size in device pixels.
    int width = 0;
    int height = 0;
    double pixelRatio = 1;
    raysStageSize(&width, &height, &pixelRatio);
    const PictureRect rect = fitCanvas(width, height);
    if (rect == placed_ && pixelRatio == placedRatio_) return;
    placed_ = rect;
    placedRatio_ = pixelRatio;
    raysPlaceCanvas(rect.x, rect.y, rect.width, rect.height, pixelRatio);
}

void WebPlatform::present() {
    changed_ = false;
    if (!visible_) return;
    for (std::size_t i = 0; i < rgba_.size(); ++i) rgba_[i] = Palette[(*visible_)[i] & 15];
    raysPutPicture(rgba_.data(), ScreenWidth, ScreenHeight);
}

void WebPlatform::frameDelayChanged(float frameDelay) {
    raysSetTitle(frameDelayTitle(frameDelay).c_str());
}

}  // namespace rays
