#include "platform/terminal/braille_picture.h"

#include <algorithm>
#include <array>
#include <charconv>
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

void placeText(CellGrid& grid, std::string_view text) {
    const int length = static_cast<int>(text.size());
    const int row = (grid.rows - 1) / 2;
    const int left = (grid.cols - length) / 2;
    for (int i = 0; i < length; ++i) {
        if (text[i] == ' ') continue;  // blanks stay the colour-0 blank
        auto& cell = grid.cells[static_cast<std::size_t>(row) * grid.cols + left + i];
        cell = {static_cast<char32_t>(text[i]), TooSmallMessageColour};
    }
}

void drawPicture(const Page& page, CellRect picture, CellGrid& grid) {
    SourceSpan colSpans[MaxDotCols];
    SourceSpan rowSpans[MaxDotRows];
    fillSpans(ScreenWidth, picture.cols * 2, colSpans);
    fillSpans(ScreenHeight, picture.rows * 4, rowSpans);

    for (int cy = 0; cy < picture.rows; ++cy) {
        TerminalCell* out = &grid.cells[static_cast<std::size_t>(picture.top + cy) * grid.cols + picture.left];
        for (int cx = 0; cx < picture.cols; ++cx) {
            std::uint8_t dots = 0;
            std::array<std::uint16_t, 16> counts{};
            for (int r = 0; r < 4; ++r) {
                const SourceSpan rows = rowSpans[cy * 4 + r];
                for (int c = 0; c < 2; ++c) {
                    const SourceSpan cols = colSpans[cx * 2 + c];
                    const std::uint8_t bit = brailleDotBit(c, r);
                    for (int y = rows.begin; y < rows.end; ++y) {
                        const std::uint8_t* line = page.data() + y * ScreenWidth;
                        for (int x = cols.begin; x < cols.end; ++x) {
                            // A page holds 0..15; the mask keeps a stray value
                            // from indexing past the counts.
                            const int colour = line[x] & 15;
                            if (colour != 0) {
                                dots |= bit;
                                ++counts[colour];
                            }
                        }
                    }
                }
            }
            if (dots == 0) continue;  // the grid starts blank
            int best = 15;
            for (int colour = 14; colour >= 1; --colour) {
                if (counts[colour] > counts[best]) best = colour;
            }
            out[cx] = {BrailleBlank + dots, static_cast<std::uint8_t>(best)};
        }
    }
}

void appendNumber(std::string& out, int value) {
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

void appendCursorTo(std::string& out, int col, int row) {
    out += "\x1b[";
    appendNumber(out, row + 1);
    out += ';';
    appendNumber(out, col + 1);
    out += 'H';
}

void appendForeground(std::string& out, int colour) {
    out += "\x1b[";
    appendNumber(out, sgrForeground(colour));
    out += 'm';
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

constexpr std::string_view BeginSynchronized = "\x1b[?2026h";
constexpr std::string_view EndSynchronized = "\x1b[?2026l";
constexpr std::string_view BlackBackground = "\x1b[40m";
constexpr std::string_view ClearScreen = "\x1b[2J";

}  // namespace

std::optional<CellRect> fitPicture(TerminalSize terminal) {
    if (terminal.cols < SmallestPictureCols || terminal.rows < SmallestPictureRows) return std::nullopt;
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
    grid.cells.assign(static_cast<std::size_t>(grid.cols) * grid.rows, TerminalCell{});

    if (const auto picture = fitPicture(terminal)) {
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

std::string BrailleFrameWriter::nextFrame(const CellGrid& grid) {
    const bool full = fullRedraw_ || grid.cols != shown_.cols || grid.rows != shown_.rows;
    if (!full && grid.cells == shown_.cells) return {};

    std::string out;
    out.reserve(full ? grid.cells.size() * 2 + 64 : 1024);
    out += BeginSynchronized;
    out += BlackBackground;
    if (full) out += ClearScreen;

    int foreground = -1;  // unknown at the start of every frame
    int cursorCol = -1;
    int cursorRow = -1;
    for (int row = 0; row < grid.rows; ++row) {
        for (int col = 0; col < grid.cols; ++col) {
            const TerminalCell& cell = grid.at(col, row);
            if (!full && cell == shown_.at(col, row)) continue;
            if (row != cursorRow || col != cursorCol) appendCursorTo(out, col, row);
            // A blank shows only the background, so it needs no foreground.
            if (cell.glyph != U' ' && cell.colour != foreground) {
                appendForeground(out, cell.colour);
                foreground = cell.colour;
            }
            appendUtf8(out, cell.glyph);
            // Every glyph here is one cell wide. After the last column the
            // cursor waits at the margin, and the next cell, on a later row,
            // moves it.
            cursorRow = row;
            cursorCol = col + 1;
        }
    }
    out += EndSynchronized;

    shown_ = grid;
    fullRedraw_ = false;
    return out;
}

}  // namespace rays
