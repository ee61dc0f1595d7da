#pragma once

#include <cstdint>
#include <optional>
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
// a terminal size into a grid of cells, and BrailleFrameWriter
// (terminal_frame_writer.h) turns a grid into the bytes that bring the
// terminal from the last grid to this one.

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

// The terminal's cells: the whole terminal is cols x rows, but only the
// cells of `area` are held, the rest being blanks. A terminal may claim to be
// 65535 cells square; what is drawn never exceeds the 160 x 60 picture.
struct CellGrid {
    int cols = 0;
    int rows = 0;
    CellRect area;
    std::vector<TerminalCell> cells;  // the area's, row by row from its top left

    static constexpr TerminalCell Blank{};

    bool holds(int col, int row) const {
        return col >= area.left && col < area.left + area.cols && row >= area.top &&
               row < area.top + area.rows;
    }
    // Counted from the terminal's top left; a blank outside the area.
    const TerminalCell& at(int col, int row) const {
        if (!holds(col, row)) return Blank;
        return cells[static_cast<std::size_t>(row - area.top) * area.cols + (col - area.left)];
    }
    bool operator==(const CellGrid&) const = default;
};

inline constexpr char32_t BrailleBlank = U'\u2800';

// The Unicode bit of the dot in column 0..1 and row 0..3 of a braille cell:
// rows 0-2 are bits 0-2 (left) and 3-5 (right); row 3 came later as 6 and 7.
constexpr std::uint8_t brailleDotBit(int dotCol, int dotRow) {
    if (dotRow == 3) return static_cast<std::uint8_t>(dotCol == 0 ? 0x40 : 0x80);
    return static_cast<std::uint8_t>(1u << (dotRow + 3 * dotCol));
}

// The whole terminal: the fitted picture on black, or the too-small message;
// the grid's area is the picture's rectangle, or the message's. A cell's glyph is U+2800 plus its
// set dots, its colour the most frequent non-black colour among the source pixels lit inside it (a
// tie goes to the higher colour number, the brighter of a dark/light pair). The grid form reuses
// the grid's storage, which matters once per refresh.
void renderBraillePicture(const Page& page, TerminalSize terminal, CellGrid& grid);
CellGrid renderBraillePicture(const Page& page, TerminalSize terminal);

}  // namespace rays
