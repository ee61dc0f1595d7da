#pragma once

#include <memory>
#include <optional>
#include <string>

#include "frontend/front_end.h"
#include "frontend/native_options.h"
#include "windows/console.h"
#include "windows/precise_wait.h"
#include "windows/standard_input.h"

namespace rays {

class WindowPicture;

// The platform of a Windows machine. The character screen is the console (or
// the redirected standard output). The picture goes to a Win32 window. Keys
// come from standard input when it is a key script (a pipe or a file), else
// from the window; with no window open, from the console. Waits sleep on a
// precise timer in MsgWaitForMultipleObjects, which wakes for the window's
// messages, the console's keys and an end asked from outside (Ctrl+C,
// Ctrl+Break, the console closing).
class WindowsPlatform final : public FrontEnd {
public:
    WindowsPlatform(const NativeOptions& options, StandardInput input);
    ~WindowsPlatform() override;

    void writeText(std::string_view text) override { console_.write(text); }
    void clearText() override { console_.clear(); }
    bool interactive() override;

    // True when the program was ended from outside the demo.
    bool endedFromOutside() const;

protected:
    std::unique_ptr<PictureBackend> openPicture(std::string& why) override;
    void pictureClosed() override;
    bool sleepUntil(Clock::time_point wake) override;
    void endIfAsked() override;
    void lookForKeys() override;
    std::optional<KeyString> scriptedKey() override;
    std::optional<ScreenshotResult> saveScreenshot(const Page& page) override;
    void writeError(std::string_view line) override;

private:
    // Keys typed into the console when no window is open to read them, from a
    // console on standard input that is no key script; null otherwise.
    ConsoleKeys* consoleKeys();

    NativeOptions options_;
    StandardInput input_;
    Console console_;
    PreciseWait wait_;
    std::unique_ptr<ScriptKeys> script_;  // when standard input is a key script
    std::optional<ConsoleKeys> consoleKeys_;
    WindowPicture* window_ = nullptr;  // the picture while it is open
    bool ended_ = false;
};

}  // namespace rays
