#pragma once

#include <memory>
#include <optional>
#include <string>

#include "frontend/front_end.h"
#include "frontend/native_options.h"
#include "native/redirected_keys.h"
#include "native/standard_streams.h"
#include "native/text_screen.h"
#include "posix/descriptor_wait.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminal_modes.h"

namespace rays {

// The platform of a real Linux machine. The character screen is standard
// output. The picture goes to a desktop window when a graphical display can
// show one, else into the terminal on standard output, unless the options ask
// for one of them alone. Keys come from standard input when it is a key script
// (see takeStandardInput), else from the picture: the window's, or the
// terminal's when the picture is drawn in it; with no picture open, from the
// terminal. Waits sleep in one ppoll on the picture's events, the terminal and
// the end signals.
class NativePlatform final : public FrontEnd {
public:
    NativePlatform(const NativeOptions& options, StandardInput input);
    ~NativePlatform() override;

    void writeText(std::string_view text) override;
    void clearText() override;
    bool interactive() override;

    // The signal that ended the program (SIGTERM, SIGHUP, ...); 0 when none did.
    int endSignal() const;

protected:
    std::unique_ptr<PictureBackend> openPicture(std::string& why) override;
    void pictureClosed() override;
    // What the command line, else the environment, asks of the terminal's picture.
    TerminalGraphics terminalGraphics();
    bool sleepUntil(Clock::time_point wake) override;
    void endIfAsked() override;
    void lookForKeys() override;
    std::optional<Clock::time_point> keysDue() const override;
    std::optional<KeyString> scriptedKey() override;
    bool blind() const override;
    std::optional<ScreenshotResult> saveScreenshot(const Page& page) override;
    std::unique_ptr<Recording> startRecording(const std::string& path, std::string& why) override;
    void writeError(std::string_view line) override;
    bool errorsLandOnPicture() const override;

private:
    // Keys typed into the terminal when no picture is open to read them (the
    // error report's "Hit any key"), from a terminal on standard input that is
    // no key script; null when there are none to read. The terminal is raw
    // from the first call.
    TerminalKeys* terminalKeys();
    // True when the picture goes into another program's window.
    bool hostWindow() const { return options_.window.host != HostWindow::Own; }

    NativeOptions options_;
    StandardInput input_ = StandardInput::Terminal;
    TerminalModes modes_;
    TextScreen text_;
    std::unique_ptr<RedirectedKeys> redirected_;  // when standard input is a key script
    std::optional<TerminalKeys> terminalKeys_;    // from the first look without a picture
    DescriptorWait wait_;
    bool pictureInTerminal_ = false;  // else in a window
    bool ended_ = false;
};

}  // namespace rays
