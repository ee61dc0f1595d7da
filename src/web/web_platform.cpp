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
EM_JS(int, raysLessMotionAsked, (), { return raysPage.lessMotionAsked() ? 1 : 0; });
EM_JS(void, raysShowPlayControl, (int state), {
    raysPage.showPlayControl(['hidden', 'play', 'pause'][state]);
});
EM_JS(void, raysFollowTouches, (), {
    raysPage.followTouches((dx, dy, startMs, endMs, fingers) =>
        Module._raysTouchEnded(dx, dy, startMs, endMs, fingers));
});
// clang-format on

namespace {

// The longest stretch of work (the drawing) between two turns of the browser: one refresh,
// so the picture follows the drawing frame by frame and keys arrive.
constexpr std::chrono::milliseconds LongestWork{16};
// How often the end line looks for the key or click that asks for another run, and a still
// animation for play.
constexpr std::chrono::milliseconds EndedLook{50};

enum PlayControl { Hidden = 0, Play = 1, Pause = 2 };

// The one platform of the page, for the touches that page.js hands over.
WebPlatform* touchedPlatform = nullptr;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void raysTouchEnded(double dx, double dy, double startMs,
                                                    double endMs, int fingers) {
    if (touchedPlatform) touchedPlatform->touchEnded(TouchTrack{dx, dy, startMs, endMs, fingers});
}

namespace {
FrontEnd::Options webOptions(bool screensaver,
                             std::optional<std::chrono::milliseconds> screensaverRound) {
    FrontEnd::Options options;
    if (screensaver) options.screensaver = FrontEnd::Screensaver::EndedByAStir;
    if (screensaverRound) options.screensaverRound = *screensaverRound;
    return options;
}
}  // namespace

WebPlatform::WebPlatform(WaitStrategy strategy, bool screensaver,
                         std::optional<std::chrono::milliseconds> screensaverRound)
    : FrontEnd(webOptions(screensaver, screensaverRound)),
      strategy_(strategy),
      screensaver_(screensaver),
      lastYield_(Clock::now()) {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_FALSE, onKeyDown);
    emscripten_set_click_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_FALSE, onClick);
    emscripten_set_click_callback("#play", this, EM_FALSE, onPlayClick);
    if (screensaver)
        emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_FALSE,
                                          onMouseMove);
    emscripten_request_animation_frame_loop(onAnimationFrame, this);
    touchedPlatform = this;
    raysFollowTouches();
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
    // Asked for again each run: the reader may have changed the setting in between. A
    // screensaver was asked for by name, motion and all.
    lessMotion_ = !screensaver_ && raysLessMotionAsked() != 0;
    // The drawing shows a different page with every bar, six in turn: with less motion the
    // canvas stays black until the finished picture is on view.
    canvas_->holdChanges(lessMotion_);
    // The browser's turn comes at the drawing's first poll, not a whole stretch of work
    // later: the first bar is on view at the next display refresh.
    lastYield_ = {};
    return canvas;
}

void WebPlatform::pictureClosed() {
    canvas_ = nullptr;
    animating_ = false;
    still_ = false;
    showPlayControl();
    clearText();
}

void WebPlatform::animationStarting() {
    animating_ = true;
    if (lessMotion_) {
        // The first frame is drawn, and its countdown lasts until play is asked.
        still_ = true;
        if (canvas_) canvas_->holdChanges(false);
    }
    showPlayControl();
}

void WebPlatform::showPlayControl() {
    // A screensaver ends as the pointer moves towards the control.
    raysShowPlayControl(!animating_ || screensaver_ ? Hidden : still_ ? Play : Pause);
}

void WebPlatform::writeError(std::string_view line) { std::cerr << "rays: " << line << std::endl; }

void WebPlatform::lookForKeys() {
    // What arrives during the turn arrives while the program works: this poll meets it.
    if (Clock::now() - lastYield_ < LongestWork) return;
    raysYieldToBrowser();
    lastYield_ = Clock::now();
}

bool WebPlatform::sleepUntil(Clock::time_point wake) {
    // Only the animation's countdowns stand still: the frame on view stays, and the next
    // comes once play is asked.
    while (still_) sleepFor(EndedLook);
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
    platform.typed(*key);
    return demoActsOn(*key) ? EM_TRUE : EM_FALSE;
}

void WebPlatform::touchEnded(const TouchTrack& track) {
    const auto gesture = gestures_.touchEnded(track);
    if (ended_) {
        if (gesture == TouchGesture::Tap) anotherRunAsked_ = true;
        return;
    }
    // Any touch ends a screensaver, as a key or the pointer does; otherwise only a gesture
    // asks for something.
    if (!gesture) {
        stirred();
        return;
    }
    typed(keyStringOf(*gesture));
}

void WebPlatform::typed(const KeyString& key) {
    // Esc and Enter end the run whenever they come, a still animation included; the arrows
    // wait for play.
    if (still_ && (key == keys::Esc || key == keys::Enter)) {
        still_ = false;
        showPlayControl();
    }
    keyTyped(key);
}

EM_BOOL WebPlatform::onClick(int, const EmscriptenMouseEvent*, void* self) {
    auto& platform = *static_cast<WebPlatform*>(self);
    if (platform.ended_) platform.anotherRunAsked_ = true;
    return EM_FALSE;
}

EM_BOOL WebPlatform::onPlayClick(int, const EmscriptenMouseEvent*, void* self) {
    auto& platform = *static_cast<WebPlatform*>(self);
    if (!platform.animating_) return EM_FALSE;
    platform.still_ = !platform.still_;
    platform.showPlayControl();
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
