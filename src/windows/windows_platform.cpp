/*
 * Connects the shared FrontEnd to a Windows console and window. The constructor picks the key
 * source: a pipe or file becomes a script, while console keys are read only when no picture is
 * open. openPicture lends the window to window_ and pictureClosed takes it back, so sleepUntil can
 * tell whether there is one to notify. An end asked from outside wakes sleepUntil through its
 * event, and endIfAsked turns it into a ProgramEnd exception.
 */
#include "windows/windows_platform.h"

#include <vector>

#include "seam/program_end.h"
#include "windows/console_control.h"
#include "windows/pictures_folder.h"
#include "windows/window_picture.h"

namespace rays {

namespace {
using namespace std::chrono_literals;

// How long a poll for script input that has not come yet waits before it
// looks at the window again.
constexpr auto ScriptIdle = 10ms;
}  // namespace

namespace {
FrontEnd::Options frontEndOptions(const NativeOptions& options) {
    FrontEnd::Options frontEnd;
    frontEnd.drawDelay = options.drawDelay;
    // Recording is the Linux build's (the command line refuses --record here).
    if (options.screensaver) frontEnd.screensaver = FrontEnd::Screensaver::EndedByAStir;
    return frontEnd;
}
}  // namespace

WindowsPlatform::WindowsPlatform(const NativeOptions& options, StandardInput input)
    : FrontEnd(frontEndOptions(options)), options_(options), input_(input) {
    installConsoleControl();
    if (input == StandardInput::KeyPipe || input == StandardInput::KeyFile)
        script_ = std::make_unique<ScriptKeys>(GetStdHandle(STD_INPUT_HANDLE), input);
}

WindowsPlatform::~WindowsPlatform() {
    // Done here because, once this destructor has finished, virtual calls from FrontEnd no longer
    // reach this class's overrides.
    if (!ended_) leaveGraphics();
}

std::unique_ptr<PictureBackend> WindowsPlatform::openPicture(std::string& why) {
    if (options_.screen == NativeOptions::Screen::TerminalOnly) {
        why = "the picture cannot be drawn inside the console on Windows; leave out --terminal";
        return nullptr;
    }
    auto window = WindowPicture::open(why, options_.window);
    // Not owned: the caller gets the window, and this stays null if opening failed.
    window_ = window.get();
    return window;
}

void WindowsPlatform::pictureClosed() {
    window_ = nullptr;
    ended_ = true;
    console_.clear();
}

bool WindowsPlatform::interactive() {
    DWORD mode = 0;
    // GetConsoleMode fails on a handle that is no console, so redirecting either stream gives
    // false; the mode itself is not used.
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) &&
           GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode);
}

bool WindowsPlatform::endedFromOutside() const { return consoleEndAsked(); }

void WindowsPlatform::endIfAsked() {
    if (consoleEndAsked()) throw ProgramEnd{};
}

ConsoleKeys* WindowsPlatform::consoleKeys() {
    if (graphics() || input_ != StandardInput::Console) return nullptr;
    if (!consoleKeys_) consoleKeys_.emplace(GetStdHandle(STD_INPUT_HANDLE));
    return &*consoleKeys_;
}

void WindowsPlatform::lookForKeys() {
    if (ConsoleKeys* keys = consoleKeys()) keys->readInto(*this);
}

std::optional<KeyString> WindowsPlatform::scriptedKey() {
    // Keys typed into the window meanwhile are not the program's: the script is.
    if (!script_) return std::nullopt;
    // With no key ready the script sleeps 10 ms at a time through sleepUntil, which an end asked
    // from outside cuts short.
    return script_->takeKey([this] { look(); }, [this] { sleepUntil(Clock::now() + ScriptIdle); });
}

std::optional<ScreenshotResult> WindowsPlatform::saveScreenshot(const Page& page) {
    return savePictureOfPage(page);
}

void WindowsPlatform::writeError(std::string_view line) {
    console_.writeError("rays: " + std::string(line) + "\n");
}

bool WindowsPlatform::sleepUntil(Clock::time_point wake) {
    // Built afresh for each wait, since the console's handle belongs in it only while
    // consoleKeys() gives a reader.
    std::vector<HANDLE> alsoWake{consoleEndEvent()};
    if (ConsoleKeys* keys = consoleKeys()) alsoWake.push_back(keys->handle());
    const bool woken = wait_.sleepUntil(wake, alsoWake);
    if (window_ && wait_.queueSeenEmpty()) window_->queueSeenEmpty();
    return woken;
}

}  // namespace rays
