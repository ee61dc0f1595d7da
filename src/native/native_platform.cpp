#include "native/native_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "native/screenshot.h"
#include "native/standard_streams.h"
#include "posix/signals.h"
#include "posix/write_all.h"
#include "record/recording_file.h"
#include "sdl/sdl_picture.h"
#include "seam/program_end.h"
#include "terminal/terminal_picture.h"

namespace rays {

namespace {
using namespace std::chrono_literals;

// How often a poll for redirected input that has not come yet looks at the
// picture.
constexpr std::chrono::milliseconds RedirectedIdle{10};
// The longest sleep with nothing due. Events and end signals wake a sleep
// at once; this only bounds a resize or a continue signal that lands between
// the look and the sleep, and a backend that cannot be slept on.
constexpr auto LongestSleep = 250ms;
constexpr auto LongestBlindSleep = 4ms;

timespec relativeTimeout(Platform::Clock::duration left) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    return {static_cast<time_t>(seconds.count()),
            static_cast<long>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count())};
}
}  // namespace

namespace {
FrontEnd::Options frontEndOptions(const NativeOptions& options) {
    FrontEnd::Options frontEnd;
    frontEnd.drawDelay = options.drawDelay;
    frontEnd.recordTo = options.recordTo;
    if (options.screensaver)
        frontEnd.screensaver = options.window.host == HostWindow::Own
                                   ? FrontEnd::Screensaver::EndedByAStir
                                   : FrontEnd::Screensaver::EndedFromOutside;
    return frontEnd;
}
}  // namespace

NativePlatform::NativePlatform(const NativeOptions& options, StandardInput input)
    : FrontEnd(frontEndOptions(options)), options_(options), input_(input) {
    // A frame is its work and then a wait of the frame delay, so every wake
    // that comes late makes the animation slower: Linux lets a sleep end up
    // to 50 us late by default, which at 23 ms a frame costs 0.2 % of the
    // frames. One nanosecond of slack keeps the wakes on time.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    installEndSignalHandlers();
    if (input == StandardInput::KeyScript) redirected_ = std::make_unique<RedirectedKeys>();
}

NativePlatform::~NativePlatform() {
    if (!ended_) leaveGraphics();
}

void NativePlatform::writeText(std::string_view text) {
    // Another program's window is no character screen, and between a
    // screensaver's rounds the text would land on the picture.
    if (hostWindow() || betweenRounds()) return;
    text_.write(text);
}

void NativePlatform::clearText() {
    if (hostWindow() || betweenRounds()) return;
    text_.clear();
}

std::unique_ptr<PictureBackend> NativePlatform::openPicture(std::string& why) {
    wait_.startAfresh();
    // A window when a graphical display can show one; else the terminal the
    // program runs in; else no graphics mode at all.
    std::string windowWhy;
    if (hostWindow()) {
        auto window = SdlPicture::open(why, options_.window);
        return window;
    }
    if (options_.screen != NativeOptions::Screen::TerminalOnly) {
        if (auto window = SdlPicture::open(windowWhy, options_.window)) return window;
        if (options_.screen == NativeOptions::Screen::WindowOnly) {
            why = windowWhy;
            return nullptr;
        }
    }
    // The terminal's keys are the picture's own unless standard input is a
    // key script, or nothing to read at all.
    const auto keys = input_ == StandardInput::Terminal ? TerminalPicture::Keys::ReadTerminal
                                                        : TerminalPicture::Keys::None;
    // A screensaver ends on a move of the pointer, as in the window.
    const auto pointer =
        options_.screensaver ? TerminalPicture::Pointer::Stirs : TerminalPicture::Pointer::Ignored;
    std::string terminalWhy;
    if (auto terminal =
            TerminalPicture::open(modes_, keys, pointer, terminalGraphics(), terminalWhy)) {
        pictureInTerminal_ = true;
        return terminal;
    }
    why = options_.screen == NativeOptions::Screen::TerminalOnly ? terminalWhy
                                                                 : windowWhy + "; " + terminalWhy;
    return nullptr;
}

TerminalGraphics NativePlatform::terminalGraphics() {
    if (options_.terminalGraphics) return *options_.terminalGraphics;
    // For scripts, which cannot always reach the command line.
    const char* named = std::getenv("RAYS_TERMINAL_GRAPHICS");
    if (!named || !*named) return TerminalGraphics::Auto;
    if (const auto graphics = parseTerminalGraphics(named)) return *graphics;
    holdForEnd(std::string("RAYS_TERMINAL_GRAPHICS=") + named +
               " is none of auto, kitty, sixel, braille; it was ignored");
    return TerminalGraphics::Auto;
}

void NativePlatform::pictureClosed() {
    wait_.startAfresh();
    ended_ = true;
    modes_.restore();
    if (!hostWindow()) text_.clear();
}

void NativePlatform::writeError(std::string_view line) {
    writeAll(STDERR_FILENO, "rays: " + std::string(line) + "\n");
}

bool NativePlatform::errorsLandOnPicture() const {
    return pictureInTerminal_ && graphics() && standardErrorIsOutputTerminal();
}

int NativePlatform::endSignal() const { return endSignalNumber(); }

void NativePlatform::endIfAsked() {
    if (endSignalReceived()) throw ProgramEnd{};
}

TerminalKeys* NativePlatform::terminalKeys() {
    // Standard input that is nothing to read (/dev/null with no terminal to
    // put in its place) would read as an end of input at once.
    if (graphics() || input_ != StandardInput::Terminal) return nullptr;
    if (!terminalKeys_) terminalKeys_.emplace(modes_);
    return &*terminalKeys_;
}

void NativePlatform::lookForKeys() {
    if (TerminalKeys* keys = terminalKeys()) keys->readInto(*this);
}

std::optional<NativePlatform::Clock::time_point> NativePlatform::keysDue() const {
    if (graphics() || !terminalKeys_) return std::nullopt;
    return terminalKeys_->settleDeadline();
}

std::optional<KeyString> NativePlatform::scriptedKey() {
    // Keys typed into the picture meanwhile are not the program's: the script is.
    if (!redirected_) return std::nullopt;
    return redirected_->takeKey([this] { look(); }, RedirectedIdle);
}

std::optional<ScreenshotResult> NativePlatform::saveScreenshot(const Page& page) {
    return rays::saveScreenshot(page);
}

std::unique_ptr<Recording> NativePlatform::startRecording(const std::string& path,
                                                          std::string& why) {
    if (path.empty()) {
        const NewPictureFile created = createPictureFile();
        if (created.fd < 0) {
            why = created.path.empty()
                      ? "cannot record: " + created.error
                      : "cannot record into " + created.path + ": " + created.error;
            return nullptr;
        }
        return recordInto(created.fd, created.path);
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = "cannot record into " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return recordInto(fd, path);
}

bool NativePlatform::blind() const {
    // A window whose events no descriptor announces (under Wayland or KMS),
    // or signals with no pipe to announce them.
    return endSignalDescriptor() < 0 || (picture() && picture()->eventsUnannounced());
}

bool NativePlatform::sleepUntil(Clock::time_point wake) {
    pollfd watched[4];
    nfds_t count = 0;
    const int endSignals = endSignalDescriptor();
    if (endSignals >= 0) watched[count++] = {endSignals, POLLIN, 0};
    const int events = picture() ? picture()->eventDescriptor() : -1;
    const nfds_t eventsAt = count;
    if (events >= 0) watched[count++] = {events, POLLIN, 0};
    TerminalKeys* keys = terminalKeys();
    const nfds_t keysAt = count;
    if (keys) watched[count++] = {keys->descriptor(), POLLIN, 0};
    const int output = picture() ? picture()->outputDescriptor() : -1;
    if (output >= 0) watched[count++] = {output, POLLOUT, 0};

    const auto current = Clock::now();
    if (wake <= current) return false;
    const auto timeout = relativeTimeout(
        std::min<Clock::duration>(wake - current, blind() ? LongestBlindSleep : LongestSleep));
    const int ready = wait_.wait(watched, count, timeout);
    // Nothing to read as it ended: the look that follows need not ask again.
    if (events >= 0) picture()->afterSleep(ready >= 0 && watched[eventsAt].revents == 0);
    if (keys) keys->afterSleep(ready >= 0 && watched[keysAt].revents == 0);
    // A signal (a resize, a return from a stop) wakes it as an event would.
    return ready > 0 || (ready < 0 && errno == EINTR);
}

bool NativePlatform::interactive() {
    if (hostWindow()) return false;
    return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1;
}

}  // namespace rays
