#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "terminal/braille_picture.h"
#include "terminal/terminal_frame_writer.h"

namespace rays {

// The terminal's output as the frame sender sees it: it takes what it can
// at once, and never makes the program wait.
class TerminalSink {
public:
    virtual ~TerminalSink() = default;
    // How much of `bytes` the terminal took, 0 when it has no room now; none
    // when the write failed and the terminal may hold anything.
    virtual std::optional<std::size_t> writeNow(std::string_view bytes) = 0;
};

enum class FrameSent {
    Nothing,  // the terminal already shows the grid
    Whole,
    Partly,   // the rest is kept, and goes out before anything else
    Dropped,  // the rest of an earlier frame is still going out: try again later
    Failed,   // the next frame is a full redraw
};

// Sends frames to a terminal that may be slow, paused or gone. The terminal
// gets every byte of a frame once it has got its first, in order, so it never
// sees half an escape sequence or half a character followed by another
// frame; while it is still busy with one, newer grids are dropped, not
// queued, and the first frame after it drains brings it straight from the
// last frame it took to the newest grid. A write that fails leaves the
// terminal unknown, so the next frame redraws everything.
class FrameSender {
public:
    explicit FrameSender(TerminalColours colours = TerminalColours::Sixteen) : writer_(colours) {}

    FrameSent send(const CellGrid& grid, TerminalSink& sink);

    // The part of the last frame the terminal has not taken yet.
    std::string_view unsent() const { return unsent_; }

    // The next frame redraws everything (after a resize), once the unsent
    // rest of the last one is out.
    void forceFullRedraw() { writer_.forceFullRedraw(); }

    // The terminal must be drawn afresh: it was handed back and taken again,
    // or something else wrote the unsent rest out.
    void startAfresh() {
        unsent_ = {};
        writer_.forceFullRedraw();
    }

private:
    // Writes what the terminal takes of the unsent rest; false when it failed.
    bool sendUnsent(TerminalSink& sink);

    BrailleFrameWriter writer_;
    std::string_view
        unsent_;  // inside the writer's buffer, which no new frame touches until it is empty
};

}  // namespace rays
