#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "picture/picture_backend.h"
#include "picture/refresh_pacing.h"
#include "terminal/braille_frames.h"
#include "terminal/braille_picture.h"
#include "terminal/frame_sender.h"
#include "terminal/pixel_frames.h"
#include "terminal/terminal_capabilities.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminal_modes.h"
#include "terminal/terminal_output.h"
#include "terminal/terminal_replies.h"

namespace rays {

// The visible page drawn inside the terminal on standard output when no
// window can be shown: in the terminal's own pixels where it shows them
// (kitty's graphics protocol, else sixel), else in Unicode braille (2 x 4
// dots a cell). Which, the terminal's answers to a few questions at the
// start tell (TerminalQueries), unless one is asked for by name. The same
// answers tell whether it has kitty's keyboard protocol, which is then
// turned on so that Esc arrives as a sequence of its own, at once.
//
// Entering switches to the alternate screen with the cursor hidden and the
// terminal in raw mode; leaving puts all of it back. A changed page is drawn
// at most about 60 times a second, and each refresh is one write of just the
// cells that changed, inside synchronized-output brackets so the terminal
// never shows half a frame. Writes never wait: a frame larger than the
// terminal takes at once goes on as soon as it has room again (the sleep
// watches for that), and while a terminal that is slow or not read at all is
// still taking one, the frames in between are dropped. A resize re-fits the
// picture at once, and so does coming back from a stop (SIGTSTP, SIGCONT).
//
// The keys typed into the terminal are the picture's own, read in pump(),
// unless standard input is no terminal to read them from.
class TerminalPicture final : public PictureBackend {
public:
    enum class Keys { ReadTerminal, None };
    // Whether a move of the pointer (or a click, or the wheel) stirs, as a
    // screensaver wants: the terminal is then asked to report every move,
    // and told to stop on every way out the leave sequence takes.
    enum class Pointer { Ignored, Stirs };

    // Null, with the reason in `why`, when standard output is not a
    // terminal or not one that can show the picture.
    // The terminal is asked what it can show only when its keys are read
    // here, where its answers come; else `graphics` Auto is braille.
    static std::unique_ptr<TerminalPicture> open(TerminalModes& modes, Keys keys, Pointer pointer,
                                                 TerminalGraphics graphics, std::string& why);
    ~TerminalPicture() override;

    void show(const Page& visible, PageStamp stamp) override;
    void pump(KeySink& keys) override;
    std::optional<Clock::time_point> nextDue() const override;
    std::optional<Clock::time_point> nextRefresh() const override { return pacing_.nextRefresh(); }
    int eventDescriptor() const override { return keys_ ? keys_->descriptor() : -1; }
    void afterSleep(bool quiet) override {
        if (keys_) keys_->afterSleep(quiet);
    }
    int outputDescriptor() const override;

    // Shows `text` as the terminal's title (OSC 2), where the terminal can
    // put its own title back at the end (xterm's title stack); elsewhere it
    // does nothing. Control characters are left out.
    void setTitle(std::string_view text) override;

private:
    explicit TerminalPicture(TerminalCapabilities capabilities)
        : capabilities_(capabilities), braille_(capabilities.colours) {}
    TerminalSize currentSize() const;
    // Finds out what the terminal can do, chooses how to draw, and takes the
    // keyboard protocol where there is one.
    void takeTerminal(TerminalGraphics asked);
    // Where the picture goes among the terminal's pixels, at its current size.
    void placePicture();
    FrameSource& frames();
    // False when the terminal already showed the page: nothing was written.
    bool refresh();
    // Writes what the terminal takes of the title's unsent rest.
    void sendTitleRest();
    // Begins the title asked for last, once no frame is part way out.
    void beginWantedTitle();
    // What the terminal takes of the rest of a frame or of the title, and a
    // title asked for meanwhile once the frame is out; no new frame.
    void sendRest();
    // The part of a frame or of the title the terminal has not taken yet.
    std::string_view unsent() const;

    TerminalCapabilities capabilities_;
    std::optional<TerminalKeys> keys_;
    TerminalOutput output_;
    TerminalSize size_{0, 0};
    TerminalGraphics graphics_ = TerminalGraphics::Braille;
    TerminalReplies replies_;
    TerminalSize askedAt_{0, 0};  // the size when the terminal answered
    std::optional<PixelPlacement> placement_;
    BrailleFrames braille_;
    SixelFrames sixel_;
    KittyFrames kitty_;
    FrameSender sender_;
    const Page* visible_ = nullptr;
    PageStamp visibleStamp_ = NoStamp;
    std::string title_;             // the OSC 2 sequence last begun, empty when none was set
    std::string wantedTitle_;       // set, and not yet begun
    std::string_view titleUnsent_;  // inside title_; never while a frame is part way out
    RefreshPacing pacing_{SixtyHertz};
};

}  // namespace rays
