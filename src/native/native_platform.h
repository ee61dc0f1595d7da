#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frontend/key_arrival.h"
#include "native/native_options.h"
#include "native/redirected_keys.h"
#include "native/standard_streams.h"
#include "native/text_screen.h"
#include "picture/picture_backend.h"
#include "seam/platform.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminal_modes.h"

namespace rays {

// The platform of a real Linux machine. The character screen is standard
// output. The picture goes to a desktop window when a graphical display can
// show one, else into the terminal on standard output, unless the options ask
// for one of them alone. Keys come from standard input when it is a key script
// (see takeStandardInput), else from the window, else from the terminal.
// F12, typed into the window or the terminal, saves the visible page as a
// picture file and never reaches the program.
class NativePlatform final : public Platform {
public:
    NativePlatform(const NativeOptions& options, StandardInput input);
    ~NativePlatform() override;

    void writeText(std::string_view text) override;
    void clearText() override;
    bool enterGraphics() override;
    void showPage(const Page& visible) override;
    void leaveGraphics() override;
    KeyString takeKey() override;
    Clock::time_point now() override { return Clock::now(); }
    void waitUntil(Clock::time_point deadline) override;
    bool interactive() override;
    void frameDelayChanged(float frameDelay) override;

    // The signal that ended the program (SIGTERM, SIGHUP, ...); 0 when none did.
    int endSignal() const;

private:
    bool openPicture();
    // The drawing's pause after each bar, when the options ask for one.
    void pauseWhileDrawing();
    void endIfSignalled();
    // Handles the picture's events, presents a changed page when a refresh
    // is due, and hands the keys typed since the last look to the arrival
    // rule.
    void look();
    // A key typed into the picture or its terminal: the program's, unless the
    // front end acts on it itself.
    void keyTyped(const KeyString& key);
    // Saves the page on view as a PNG; a failure is reported on standard
    // error, now or, when that would scribble on the picture, at the end.
    void saveVisiblePage();
    bool readsTerminalKeys() const;
    // True when a sleep cannot see every event coming, so waits must look
    // every so often.
    bool blind() const;
    // The earliest moment something falls due without an event (a present,
    // a lone Esc settling), or `latest` when nothing falls due before it.
    Clock::time_point nextWake(Clock::time_point latest) const;
    // Sleeps until `wake` or until an event, a key or a signal arrives; true
    // when woken by one of those.
    bool sleepUntil(Clock::time_point wake);

    NativeOptions options_;
    StandardInput input_ = StandardInput::Terminal;
    TerminalModes modes_;
    TextScreen text_;
    std::unique_ptr<RedirectedKeys> redirected_;  // when standard input is a key script
    TerminalKeys terminalKeys_{modes_};
    std::unique_ptr<PictureBackend> picture_;
    bool pictureInTerminal_ = false;  // else in a window
    const Page* visible_ = nullptr;   // the page on view, once there is one
    Clock::time_point lastScreenshot_{};
    int heldScreenshotFailures_ = 0;  // kept for the end beyond the first one
    KeyArrival arrival_;
    // Reasons the picture could not be shown, or saved from the terminal it
    // is drawn in; printed on standard error once the screen has been blanked
    // for the last time, so they stay readable.
    std::vector<std::string> diagnostics_;
    // The last look, or the end of the last sleep that watched for events.
    Clock::time_point lastWatch_{};
    bool lookedSinceSleep_ = false;
    bool drawing_ = false;  // graphics entered, the animation not yet started
    std::string title_;
    bool ended_ = false;
};

}  // namespace rays
