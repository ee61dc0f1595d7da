#include "native/native_platform.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "frontend/frame_delay_title.h"
#include "native/screenshot.h"
#include "native/standard_streams.h"
#include "posix/signals.h"
#include "posix/write_all.h"
#include "sdl/sdl_picture.h"
#include "seam/program_end.h"
#include "terminal/terminal_picture.h"

namespace rays {

namespace {
using namespace std::chrono_literals;

// How often polls look at the picture and the keyboard. A poll comes after
// every bar of the drawing, and a look costs an X round trip; keys and
// presents are still handled well within a refresh.
constexpr auto PollLookInterval = 2ms;
// How often a poll for redirected input that has not come yet looks at the
// picture.
constexpr std::chrono::milliseconds RedirectedIdle{10};
// The longest sleep with nothing due. Events and end signals wake a sleep
// at once; this only bounds a resize or a continue signal that lands between
// the look and the sleep, and a backend that cannot be slept on.
constexpr auto LongestSleep = 250ms;
constexpr auto LongestBlindSleep = 4ms;
constexpr auto ScreenshotRepeat = 250ms;

// Saves the visible page, as F12 does in many games.
constexpr KeyString ScreenshotKey = KeyString::extended(scan::F12);

timespec relativeTimeout(Platform::Clock::duration left) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    return {static_cast<time_t>(seconds.count()),
            static_cast<long>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count())};
}
}  // namespace

NativePlatform::NativePlatform(const NativeOptions& options, StandardInput input)
    : options_(options) {
    installEndSignalHandlers();
    if (input == StandardInput::KeyScript) redirected_ = std::make_unique<RedirectedKeys>();
    input_ = input;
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
        picture_ = SdlPicture::open(why, options_.window);
        if (picture_) return true;
        if (options_.screen == NativeOptions::Screen::WindowOnly) {
            diagnostics_.push_back(why);
            return false;
        }
    }
    std::string terminalWhy;
    picture_ = TerminalPicture::open(modes_, terminalWhy);
    if (picture_) {
        pictureInTerminal_ = true;
        return true;
    }
    if (options_.screen == NativeOptions::Screen::TerminalOnly)
        diagnostics_.push_back(terminalWhy);
    else
        diagnostics_.push_back(why + "; " + terminalWhy);
    return false;
}

void NativePlatform::showPage(const Page& visible) {
    visible_ = &visible;
    if (picture_) picture_->show(visible);
}

void NativePlatform::leaveGraphics() {
    ended_ = true;
    drawing_ = false;
    picture_.reset();
    modes_.restore();
    text_.clear();
    if (heldScreenshotFailures_ > 1)
        diagnostics_.push_back("and " + std::to_string(heldScreenshotFailures_ - 1) +
                               " more pictures could not be saved");
    heldScreenshotFailures_ = 0;
    for (const std::string& line : diagnostics_) writeAll(STDERR_FILENO, "rays: " + line + "\n");
    diagnostics_.clear();
}

int NativePlatform::endSignal() const { return endSignalNumber(); }

void NativePlatform::endIfSignalled() {
    if (endSignalReceived()) throw ProgramEnd{};
}

bool NativePlatform::readsTerminalKeys() const {
    // Standard input that is nothing to read (/dev/null with no terminal to
    // put in its place) would read as an end of input at once.
    return !redirected_ && input_ != StandardInput::Nothing &&
           !(picture_ && picture_->ownsKeyboard());
}

void NativePlatform::look() {
    endIfSignalled();
    lastWatch_ = Clock::now();
    lookedSinceSleep_ = true;
    if (picture_) picture_->pump();
    if (redirected_) return;  // keys come one byte per poll, not from here
    if (picture_ && picture_->ownsKeyboard()) {
        while (auto key = picture_->takeKey()) keyTyped(*key);
    } else if (readsTerminalKeys()) {
        while (auto key = terminalKeys_.takeKey()) keyTyped(*key);
    }
}

void NativePlatform::keyTyped(const KeyString& key) {
    if (key == ScreenshotKey) {
        saveVisiblePage();
        return;
    }
    arrival_.keyArrived(key);
}

void NativePlatform::saveVisiblePage() {
    // With nothing on view there is nothing to save; the key is still not
    // the program's.
    if (!picture_ || !visible_) return;
    // A held F12 repeats some thirty times a second; a picture every quarter
    // of a second is as many as anyone holding it wants.
    const auto now = Clock::now();
    if (now - lastScreenshot_ < ScreenshotRepeat) return;
    lastScreenshot_ = now;
    const ScreenshotResult result = saveScreenshot(*visible_);
    // A saved picture goes unannounced, as in games: in the terminal a line
    // would land on the picture, and the terminal a window was started from
    // is blanked at the end. The file is named for the moment it was taken.
    if (result.saved) return;
    if (pictureInTerminal_ && standardErrorIsOutputTerminal()) {
        // Held for the end, where one line says enough.
        if (heldScreenshotFailures_++ == 0) diagnostics_.push_back(result.text);
    } else
        writeAll(STDERR_FILENO, "rays: " + result.text + "\n");
}

void NativePlatform::pauseWhileDrawing() {
    // The pause comes before the poll, so Enter typed during it cuts the
    // drawing short at once.
    if (drawing_ && options_.drawDelay.count() > 0) waitUntil(Clock::now() + options_.drawDelay);
}

KeyString NativePlatform::takeKey() {
    endIfSignalled();
    pauseWhileDrawing();
    // Whatever comes while the program works wakes the next wait at once;
    // only when no wait comes along (the drawing) must polls look.
    if (Clock::now() - lastWatch_ >= PollLookInterval) look();
    if (redirected_) return redirected_->takeKey([this] { look(); }, RedirectedIdle);
    return arrival_.take();
}

NativePlatform::Clock::time_point NativePlatform::nextWake(Clock::time_point latest) const {
    Clock::time_point wake = latest;
    if (picture_)
        if (const auto due = picture_->nextPresentDue()) wake = std::min(wake, *due);
    if (readsTerminalKeys())
        if (const auto settle = terminalKeys_.settleDeadline()) wake = std::min(wake, *settle);
    return wake;
}

bool NativePlatform::blind() const {
    // A window whose events no descriptor announces (under Wayland or KMS),
    // or signals with no pipe to announce them.
    return endSignalDescriptor() < 0 ||
           (picture_ && picture_->ownsKeyboard() && picture_->eventDescriptor() < 0);
}

bool NativePlatform::sleepUntil(Clock::time_point wake) {
    // A present syncs with the X server, and Xlib may read events then that
    // no sleep on the socket would notice.
    if (lookedSinceSleep_ && picture_ && picture_->eventsQueued()) return true;
    lookedSinceSleep_ = false;

    pollfd watched[3];
    nfds_t count = 0;
    const int endSignals = endSignalDescriptor();
    if (endSignals >= 0) watched[count++] = {endSignals, POLLIN, 0};
    const int events = picture_ ? picture_->eventDescriptor() : -1;
    if (events >= 0) watched[count++] = {events, POLLIN, 0};
    if (readsTerminalKeys()) watched[count++] = {terminalKeys_.descriptor(), POLLIN, 0};

    const auto current = Clock::now();
    if (wake <= current) return false;
    const auto timeout = relativeTimeout(
        std::min<Clock::duration>(wake - current, blind() ? LongestBlindSleep : LongestSleep));
    const int ready = ::ppoll(watched, count, &timeout, nullptr);
    lastWatch_ = Clock::now();
    // A signal (a resize, a return from a stop) wakes it as an event would.
    return ready > 0 || (ready < 0 && errno == EINTR);
}

void NativePlatform::waitUntil(Clock::time_point deadline) {
    // One sleep per frame when nothing happens: the program wakes only for
    // an event, a key, a signal or a present that falls due.
    arrival_.waitBegan();
    bool woken = false;
    for (;;) {
        endIfSignalled();
        const auto current = Clock::now();
        if (woken || nextWake(Clock::time_point::max()) <= current ||
            (blind() && current - lastWatch_ >= PollLookInterval))
            look();
        if (Clock::now() >= deadline) break;
        woken = sleepUntil(nextWake(deadline));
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
    if (picture_) picture_->setTitle(title_);
}

}  // namespace rays
