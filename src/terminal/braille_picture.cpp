#include "terminal/braille_picture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

namespace rays {

namespace {

constexpr int MaxDotCols = FullPictureCols * 2;  // 320
constexpr int MaxDotRows = FullPictureRows * 4;  // 240

// The source pixels [begin, end) along one axis that one dot stands for.
struct SourceSpan {
    int begin;
    int end;
};

int ceilDiv(int a, int b) { return (a + b - 1) / b; }

// Fills spans[0..dots) for `source` pixels shown on `dots` dots. Shrinking,
// every pixel belongs to exactly one dot (pixel p to dot floor(p * dots /
// source)), so a dot is lit when any of its pixels is and no pixel is lost.
// Stretching (rows 200 -> 240), every dot shows the one pixel nearest to it,
// floor(d * source / dots); since dots >= source, every pixel gets one dot
// or two and a point keeps its place and its single-dot width.
void fillSpans(int source, int dots, SourceSpan* spans) {
    for (int d = 0; d < dots; ++d) {
        if (dots <= source) {
            spans[d] = {ceilDiv(d * source, dots), ceilDiv((d + 1) * source, dots)};
        } else {
            const int p = d * source / dots;
            spans[d] = {p, p + 1};
        }
    }
}

// The text's cells become the grid's area, on the middle row.
void placeText(CellGrid& grid, std::string_view text) {
    const int length = static_cast<int>(text.size());
    grid.area = {(grid.cols - length) / 2, (grid.rows - 1) / 2, length, 1};
    grid.cells.assign(text.size(), TerminalCell{});
    for (int i = 0; i < length; ++i) {
        if (text[i] == ' ') continue;  // blanks stay the colour-0 blank
        grid.cells[static_cast<std::size_t>(i)] = {static_cast<char32_t>(text[i]),
                                                   TooSmallMessageColour};
    }
}

// The same map the other way round: the dots [begin, end) each pixel lands on.
void invertSpans(const SourceSpan* spans, int dots, int source, SourceSpan* dotsOfPixel) {
    std::fill(dotsOfPixel, dotsOfPixel + source, SourceSpan{-1, -1});
    for (int d = 0; d < dots; ++d) {
        for (int p = spans[d].begin; p < spans[d].end; ++p) {
            if (dotsOfPixel[p].begin < 0) dotsOfPixel[p].begin = d;
            dotsOfPixel[p].end = d + 1;
        }
    }
}

// The most frequent colour among the lit pixels of one cell; a tie goes to
// the higher number.
std::uint8_t mostFrequentColour(const Page& page, const SourceSpan* colSpans,
                                const SourceSpan* rowSpans, int cellCol, int cellRow) {
    std::array<std::uint16_t, 16> counts{};
    for (int r = 0; r < 4; ++r) {
        const SourceSpan rows = rowSpans[cellRow * 4 + r];
        for (int c = 0; c < 2; ++c) {
            const SourceSpan cols = colSpans[cellCol * 2 + c];
            for (int y = rows.begin; y < rows.end; ++y) {
                for (int x = cols.begin; x < cols.end; ++x)
                    ++counts[page[y * ScreenWidth + x] & 15];
            }
        }
    }
    int best = 15;
    for (int colour = 14; colour >= 1; --colour) {
        if (counts[colour] > counts[best]) best = colour;
    }
    return static_cast<std::uint8_t>(best);
}

// Set in a cell's colour while the picture is drawn: the cell met a second
// colour and is counted out afterwards. Nearly every cell has one colour, so
// the counting is left to the few that need it.
constexpr std::uint8_t MixedColours = 0x80;

void drawPicture(const Page& page, CellRect picture, CellGrid& grid) {
    const int dotCols = picture.cols * 2;
    const int dotRows = picture.rows * 4;
    SourceSpan colSpans[MaxDotCols];
    SourceSpan rowSpans[MaxDotRows];
    fillSpans(ScreenWidth, dotCols, colSpans);
    fillSpans(ScreenHeight, dotRows, rowSpans);
    SourceSpan dotsOfCol[ScreenWidth];
    SourceSpan dotsOfRow[ScreenHeight];
    invertSpans(colSpans, dotCols, ScreenWidth, dotsOfCol);
    invertSpans(rowSpans, dotRows, ScreenHeight, dotsOfRow);

    grid.area = picture;
    grid.cells.assign(static_cast<std::size_t>(picture.cols) * picture.rows, TerminalCell{});
    TerminalCell* origin = grid.cells.data();
    bool anyMixed = false;
    // The page is mostly black, so it is searched eight pixels at a time and
    // only its lit pixels are visited.
    static_assert(ScreenWidth % 8 == 0);
    for (int y = 0; y < ScreenHeight; ++y) {
        const std::uint8_t* line = page.data() + y * ScreenWidth;
        for (int x0 = 0; x0 < ScreenWidth; x0 += 8) {
            std::uint64_t eight;
            std::memcpy(&eight, line + x0, sizeof eight);
            while (eight != 0) {
                // The byte holding the lowest set bit is a lit pixel;
                // clearing it moves on to the next one.
                const int byte = std::countr_zero(eight) / 8;
                eight &= ~(std::uint64_t{0xFF} << (8 * byte));
                const int x = x0 + (std::endian::native == std::endian::little ? byte : 7 - byte);
                // A page holds 0..15; the mask keeps a stray value from
                // being taken for the mixed mark or indexing past the counts.
                const auto colour = static_cast<std::uint8_t>(line[x] & 15);
                if (colour == 0) continue;
                for (int dy = dotsOfRow[y].begin; dy < dotsOfRow[y].end; ++dy) {
                    for (int dx = dotsOfCol[x].begin; dx < dotsOfCol[x].end; ++dx) {
                        TerminalCell& cell =
                            origin[static_cast<std::size_t>(dy / 4) * picture.cols + dx / 2];
                        if (cell.glyph == U' ') {
                            cell = {BrailleBlank, colour};
                        } else if ((cell.colour & 15) != colour) {
                            cell.colour |= MixedColours;
                            anyMixed = true;
                        }
                        cell.glyph |= brailleDotBit(dx & 1, dy & 3);
                    }
                }
            }
        }
    }
    if (!anyMixed) return;
    for (int cy = 0; cy < picture.rows; ++cy) {
        for (int cx = 0; cx < picture.cols; ++cx) {
            TerminalCell& cell = origin[static_cast<std::size_t>(cy) * picture.cols + cx];
            if (cell.colour & MixedColours)
                cell.colour = mostFrequentColour(page, colSpans, rowSpans, cx, cy);
        }
    }
}

}  // namespace

std::optional<CellRect> fitTerminalPicture(TerminalSize terminal) {
    if (terminal.cols < SmallestPictureCols || terminal.rows < SmallestPictureRows)
        return std::nullopt;
    // Width W cells and height H cells, a cell twice as tall as wide, make
    // W : 2H = 4 : 3, so H = 3W / 8 and W may be at most 8 * rows / 3.
    const int cols = std::min({terminal.cols, FullPictureCols, terminal.rows * 8 / 3});
    if (cols < SmallestPictureCols) return std::nullopt;
    // Rounded; never more than terminal.rows, since 3 * cols <= 8 * rows.
    const int rows = (3 * cols + 4) / 8;
    return CellRect{(terminal.cols - cols) / 2, (terminal.rows - rows) / 2, cols, rows};
}

void renderBraillePicture(const Page& page, TerminalSize terminal, CellGrid& grid) {
    grid.cols = std::max(terminal.cols, 0);
    grid.rows = std::max(terminal.rows, 0);
    grid.area = {};
    grid.cells.clear();  // keeps its storage for the next refresh

    if (const auto picture = fitTerminalPicture(terminal)) {
        drawPicture(page, *picture, grid);
    } else if (grid.rows > 0) {
        const std::string_view full = TooSmallMessage;
        const std::string_view brief = TooSmallShortMessage;
        if (static_cast<int>(full.size()) <= grid.cols) {
            placeText(grid, full);
        } else if (static_cast<int>(brief.size()) <= grid.cols) {
            placeText(grid, brief);
        }
    }
}

CellGrid renderBraillePicture(const Page& page, TerminalSize terminal) {
    CellGrid grid;
    renderBraillePicture(page, terminal, grid);
    return grid;
}

}  // namespace rays
