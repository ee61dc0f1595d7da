#pragma once

#include <memory>
#include <string>

#include "neutral/picture_backend.h"
#include "neutral/terminal_frame_writer.h"
#include "terminal/terminal_modes.h"

namespace rays {

// The visible page drawn inside the terminal on standard output, in Unicode
// braille (2 x 4 dots a cell), when no window can be shown.
//
// Entering switches to the alternate screen with the cursor hidden and the
// terminal in raw mode; leaving puts all of it back. A changed page is drawn
// at most about 60 times a second, and each refresh is one write of just the
// cells that changed, inside synchronized-output brackets so the terminal
// never shows half a frame. A resize re-fits the picture at once, and so does
// coming back from a stop (SIGTSTP, SIGCONT).
class TerminalPicture final : public PictureBackend {
public:
    // Null when standard output is not a terminal.
    static std::unique_ptr<TerminalPicture> open(TerminalModes& modes);
    ~TerminalPicture() override;

    void show(const Page& visible) override;
    void pump(PumpContext context) override;
    bool ownsKeyboard() const override { return false; }
    std::optional<KeyString> takeKey() override { return std::nullopt; }
    Clock::duration pumpInterval() const override { return std::chrono::milliseconds(4); }

private:
    explicit TerminalPicture(TerminalModes& modes) : modes_(modes) {}
    TerminalSize currentSize() const;
    void refresh();

    TerminalModes& modes_;
    TerminalSize size_{0, 0};
    CellGrid grid_;
    BrailleFrameWriter writer_;
    const Page* visible_ = nullptr;
    RefreshPacing pacing_{std::chrono::microseconds(16667)};
};

}  // namespace rays
