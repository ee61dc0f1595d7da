#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "seam/page.h"

namespace rays {

// The picture drawn inside a text terminal when there is no graphical display.
//
// A braille cell (U+2800 plus eight dot bits) is 2 dots wide and 4 dots tall,
// and a terminal cell is about twice as tall as it is wide, so a dot is about
// square. The 320 x 200 page had a 4:3 screen (each pixel 1.2 times as tall as
// wide); at full detail it becomes 160 x 60 cells = 320 x 240 dots: columns
// one pixel per dot, rows stretched 200 -> 240 by repeating every fifth row.
// Smaller terminals get fewer dots, and each dot then stands for every pixel
// that falls on it, set when any of them is lit, so that the lone points the
// picture is made of never vanish.
//
// Two steps, both free of any terminal: renderBraillePicture turns a page and
// a terminal size into a grid of cells, and BrailleFrameWriter turns a grid
// into the bytes that bring the terminal from the last grid to this one.

struct TerminalSize {
    int cols = 0;
    int rows = 0;
    bool operator==(const TerminalSize&) const = default;
};

// A rectangle of terminal cells, counted from 0 at the top left.
struct CellRect {
    int left = 0;
    int top = 0;
    int cols = 0;
    int rows = 0;
    bool operator==(const CellRect&) const = default;
};

// Full detail; a larger terminal shows this size centred. Growing further by
// repeating dots would turn each lone point into an uneven 2 x 2 or 2 x 3
// blob (braille cells leave gaps between their dots) and cost more bytes per
// frame, without showing anything the page holds that 160 x 60 does not.
inline constexpr int FullPictureCols = 160;
inline constexpr int FullPictureRows = 60;

// The least picture still worth drawing: 48 x 36 dots, about 7 x 5.6 pixels a
// dot. Below it the bands are a smudge, so the terminal shows what it needs.
inline constexpr int SmallestPictureCols = 24;
inline constexpr int SmallestPictureRows = 9;

// The largest 4:3 picture (rows = 3/8 of cols, rounded) that fits the
// terminal, at most 160 x 60, centred (odd leftovers put the extra cell right
// and below). None when that picture would be narrower than 24 cells: a
// terminal under 24 x 9, or too low for its width (40 x 8 holds only 21 x 8).
std::optional<CellRect> fitTerminalPicture(TerminalSize terminal);

// The text shown instead of a picture, centred on the middle row: the whole
// sentence when it fits, the short form when only that fits, and nothing
// (a black terminal) when neither does.
inline constexpr char TooSmallMessage[] = "Terminal too small: need 24x9";
inline constexpr char TooSmallShortMessage[] = "need 24x9";
inline constexpr int TooSmallMessageColour = 7;

// One terminal cell: a single-width character (a blank, a braille pattern or
// the ASCII of the too-small message) and its foreground colour number. Blanks
// always have colour 0, so two blank cells compare equal.
struct TerminalCell {
    char32_t glyph = U' ';
    std::uint8_t colour = 0;
    bool operator==(const TerminalCell&) const = default;
};

struct CellGrid {
    int cols = 0;
    int rows = 0;
    std::vector<TerminalCell> cells;  // row by row from the top left

    const TerminalCell& at(int col, int row) const { return cells[static_cast<std::size_t>(row) * cols + col]; }
    bool operator==(const CellGrid&) const = default;
};

inline constexpr char32_t BrailleBlank = U'\u2800';

// The Unicode bit of the dot in column 0..1 and row 0..3 of a braille cell:
// rows 0-2 are bits 0-2 (left) and 3-5 (right); row 3 came later as 6 and 7.
constexpr std::uint8_t brailleDotBit(int dotCol, int dotRow) {
    if (dotRow == 3) return static_cast<std::uint8_t>(dotCol == 0 ? 0x40 : 0x80);
    return static_cast<std::uint8_t>(1u << (dotRow + 3 * dotCol));
}

// The whole terminal: the fitted picture on black, or the too-small message.
// A cell's glyph is U+2800 plus its set dots, its colour the most frequent
// non-black colour among the source pixels lit inside it (a tie goes to the
// higher colour number, the brighter of a dark/light pair). The grid form
// reuses the grid's storage, which matters once per refresh.
void renderBraillePicture(const Page& page, TerminalSize terminal, CellGrid& grid);
CellGrid renderBraillePicture(const Page& page, TerminalSize terminal);

// The SGR foreground code of a colour number 0..15. The page's numbers are
// CGA's (bit 0 blue, bit 1 green, bit 2 red, bit 3 intensity), ANSI's are
// ordered red, green, blue, so the low bits swap: 9 light blue -> 94.
constexpr int sgrForeground(int colour) {
    const int ansi = ((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2);
    return ((colour & 8) ? 90 : 30) + ansi;
}

// Appends one character, UTF-8 encoded.
void appendUtf8(std::string& out, char32_t c);

// Keeps the grid last written and turns each new grid into one byte string:
// only the cells that changed, each run of neighbouring changed cells behind
// one cursor move (CUP), the foreground set only when it changes, all between
// the synchronized-output brackets ESC[?2026h ... ESC[?2026l so a terminal
// that knows them never shows half a frame. A frame with no change is the
// empty string: nothing to write at all.
//
// Every frame sets the black background and its first foreground afresh
// rather than trust what the terminal was left with, so text written between
// frames cannot leak its colours into the picture. A full redraw (the first
// frame, a grid of another size, or after forceFullRedraw) clears the
// terminal and writes every cell, blanks included, on SGR 40, so the black
// does not depend on how the terminal erases.
class BrailleFrameWriter {
public:
    // For when the terminal no longer shows the last grid: after it was
    // restored and re-entered, or a write of a frame failed part way.
    void forceFullRedraw() { fullRedraw_ = true; }

    std::string nextFrame(const CellGrid& grid);

private:
    CellGrid shown_;
    bool fullRedraw_ = true;
};

}  // namespace rays
