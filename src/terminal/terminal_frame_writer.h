#pragma once

#include <string>
#include <string_view>

#include "terminal/braille_picture.h"
#include "terminal/cursor_move.h"

namespace rays {

// The colours a terminal can show: all 16 (SGR 30-37 and 90-97), the eight
// of old terminals (bright ones as bold, SGR 1;30-37), or none at all (when
// asked for with NO_COLOR, or a terminal with no colours), when the dots keep
// the terminal's own colours and no colour sequence is ever sent.
enum class TerminalColours { Sixteen, Eight, None };

// The SGR foreground code of a colour number 0..15. The page's numbers are
// CGA's (bit 0 blue, bit 1 green, bit 2 red, bit 3 intensity), ANSI's are
// ordered red, green, blue, so the low bits swap: 9 light blue -> 94.
constexpr int sgrForeground(int colour) {
    const int ansi = ((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2);
    return ((colour & 8) ? 90 : 30) + ansi;
}

// Appends one character, UTF-8 encoded.
void appendUtf8(std::string& out, char32_t c);

// Keeps the grid last written and turns each new grid into one byte string
// that brings the terminal from that grid to the new one, in as few bytes as
// it can: only the cells that changed, each reached by the cheapest cursor
// move or by reprinting the few unchanged cells in between (when they are
// blanks or already in the colour set), the foreground set only when it
// changes, all between the synchronized-output brackets ESC[?2026h ...
// ESC[?2026l so a terminal that knows them never shows half a frame. A frame
// with no change is empty: nothing to write at all.
//
// Every frame sets the black background and finds its first foreground
// afresh rather than trust what the terminal was left with, so text written
// between frames cannot leak its colours into the picture. A full redraw (the
// first frame, a grid of another size or area, or after forceFullRedraw)
// clears the terminal to black and writes only the cells that are not blank.
//
// The returned bytes live in a buffer the writer reuses, as it does its copy
// of the grid: a refresh allocates nothing once the first has been written.
class BrailleFrameWriter {
public:
    explicit BrailleFrameWriter(TerminalColours colours = TerminalColours::Sixteen)
        : colours_(colours) {}

    // For when the terminal no longer shows the last grid: after it was
    // restored and re-entered, or a write of a frame failed.
    void forceFullRedraw() { fullRedraw_ = true; }

    // The bytes for `grid`, which is then taken as shown; valid until the
    // next call.
    std::string_view nextFrame(const CellGrid& grid);
    // The bytes that bring a terminal showing `shown` (nothing known: null)
    // to `grid`, whatever the writer last wrote; valid until the next call.
    // Each frame begins at a cursor place it sets itself, so the bytes
    // between two grids are the same whichever frame came before them.
    std::string_view frameBetween(const CellGrid* shown, const CellGrid& grid);

private:
    void setColour(int colour);
    void moveTo(const CellGrid& grid, int col, int row);

    TerminalColours colours_;
    CellGrid shown_;
    std::string out_;
    bool fullRedraw_ = true;
    CursorPlace cursor_;
    int colour_ = -1;  // unknown
};

}  // namespace rays
