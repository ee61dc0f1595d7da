#include "native/native_platform.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "native/frame_delay_title.h"
#include "posix/signals.h"
#include "posix/write_all.h"
#include "sdl/sdl_picture.h"
#include "terminal/terminal_picture.h"
#include "seam/program_end.h"

namespace rays {

namespace {
constexpr std::chrono::milliseconds IdleSleep{10};

void sleepUntil(Platform::Clock::time_point wake) {
    // steady_clock is CLOCK_MONOTONIC on Linux; an absolute deadline keeps
    // one step's oversleep from adding to the next. A signal cuts it short.
    const auto since = wake.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    timespec ts{static_cast<time_t>(seconds.count()),
                static_cast<long>(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count())};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}
}  // namespace

NativePlatform::NativePlatform(const NativeOptions& options, StandardInput input)
    : options_(options) {
    installEndSignalHandlers();
    if (input == StandardInput::KeyScript) redirected_ = std::make_unique<RedirectedKeys>();
}

NativePlatform::~NativePlatform() {
    if (!ended_) leaveGraphics();
}

void NativePlatform::writeText(std::string_view text) { text_.write(text); }

void NativePlatform::clearText() { text_.clear(); }

bool NativePlatform::enterGraphics() {
    drawing_ = openPicture();
    return drawing_;
}

bool NativePlatform::openPicture() {
    // A window when a graphical display can show one; else the terminal the
    // program runs in; else no graphics mode at all.
    std::string why;
    if (options_.screen != NativeOptions::Screen::TerminalOnly) {
        // TODO(window options): pass WindowOptions{options_.startMode, options_.scaling} here.
        picture_ = SdlPicture::open(why);
        if (picture_) return true;
        if (options_.screen == NativeOptions::Screen::WindowOnly) {
            diagnostics_.push_back(why);
            return false;
        }
    }
    picture_ = TerminalPicture::open(modes_);
    if (picture_) return true;
    if (options_.screen == NativeOptions::Screen::TerminalOnly)
        diagnostics_.push_back("standard output is not a terminal");
    else
        diagnostics_.push_back(why + "; standard output is not a terminal either");
    return false;
}

void NativePlatform::showPage(const Page& visible) {
    if (picture_) picture_->show(visible);
}

void NativePlatform::leaveGraphics() {
    ended_ = true;
    drawing_ = false;
    picture_.reset();
    modes_.restore();
    text_.clear();
    for (const std::string& line : diagnostics_) writeAll(STDERR_FILENO, "rays: " + line + "\n");
    diagnostics_.clear();
}

void NativePlatform::endIfSignalled() {
    if (endSignalReceived()) throw ProgramEnd{};
}

void NativePlatform::pumpPicture(PumpContext context) {
    endIfSignalled();
    if (picture_) picture_->pump(context);
}

NativePlatform::Clock::duration NativePlatform::longestSleep() const {
    return picture_ ? picture_->pumpInterval() : Clock::duration(IdleSleep);
}

void NativePlatform::collectKeys(PumpContext context) {
    pumpPicture(context);
    if (picture_ && picture_->ownsKeyboard()) {
        while (auto key = picture_->takeKey()) arrival_.keyArrived(*key);
    } else {
        while (auto key = terminalKeys_.takeKey()) arrival_.keyArrived(*key);
    }
}

void NativePlatform::pauseWhileDrawing() {
    // The pause comes before the poll, so Enter typed during it cuts the
    // drawing short at once.
    if (drawing_ && options_.drawDelay.count() > 0) waitUntil(Clock::now() + options_.drawDelay);
}

KeyString NativePlatform::takeKey() {
    endIfSignalled();
    pauseWhileDrawing();
    if (redirected_)
        return redirected_->takeKey([this] { pumpPicture(PumpContext::Waiting); }, IdleSleep);
    collectKeys(PumpContext::Working);
    return arrival_.take();
}

void NativePlatform::waitUntil(Clock::time_point deadline) {
    // A countdown calls this once per 1 ms step; the picture's events need
    // handling only every few milliseconds, which keeps a frame's wakeups
    // cheap.
    arrival_.waitBegan();
    for (;;) {
        endIfSignalled();
        auto current = Clock::now();
        if (current - lastPump_ >= longestSleep()) {
            if (redirected_)
                pumpPicture(PumpContext::Waiting);
            else
                collectKeys(PumpContext::Waiting);
            lastPump_ = current;
            current = Clock::now();
        }
        if (current >= deadline) break;
        sleepUntil(std::min(deadline, lastPump_ + longestSleep()));
    }
    arrival_.waitEnded();
}

bool NativePlatform::interactive() {
    return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1;
}

void NativePlatform::frameDelayChanged(float frameDelay) {
    // The animation calls this first as it starts: the drawing is over.
    drawing_ = false;
    title_ = frameDelayTitle(frameDelay);
    // TODO(titles): picture_->setTitle(title_) once both back ends have setTitle.
}

int NativePlatform::endSignal() const { return rays::endSignal(); }

}  // namespace rays
