#include "neutral/braille_picture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace rays {
namespace {

std::unique_ptr<Page> blankPage() { return std::make_unique<Page>(Page{}); }

void setPixel(Page& page, int x, int y, int colour) { page[y * ScreenWidth + x] = static_cast<std::uint8_t>(colour); }

std::string describe(TerminalSize size) { return std::to_string(size.cols) + "x" + std::to_string(size.rows); }

std::string describe(const std::optional<CellRect>& rect) {
    if (!rect) return "none";
    std::ostringstream out;
    out << "{left " << rect->left << ", top " << rect->top << ", " << rect->cols << "x" << rect->rows << "}";
    return out.str();
}

// A lit dot found in a rendered grid, in dot coordinates of the whole terminal.
struct LitDot {
    int x;
    int y;
};

std::vector<LitDot> litDots(const CellGrid& grid) {
    std::vector<LitDot> dots;
    for (int row = 0; row < grid.rows; ++row) {
        for (int col = 0; col < grid.cols; ++col) {
            const char32_t glyph = grid.at(col, row).glyph;
            if (glyph < BrailleBlank || glyph > BrailleBlank + 0xFF) continue;
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 2; ++c) {
                    if ((glyph - BrailleBlank) & brailleDotBit(c, r)) dots.push_back({col * 2 + c, row * 4 + r});
                }
            }
        }
    }
    return dots;
}

TEST(SgrForeground, MapsCgaColourNumbersOntoAnsiOrder) {
    // CGA: 1 blue, 2 green, 4 red; ANSI: 31 red, 32 green, 34 blue.
    const int expected[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
    for (int colour = 0; colour < 16; ++colour) {
        EXPECT_EQ(sgrForeground(colour), expected[colour]) << "colour " << colour;
    }
}

TEST(FitTerminalPicture, LargestCentredFourToThreeRectangle) {
    struct Case {
        TerminalSize terminal;
        std::optional<CellRect> expected;
    };
    const Case cases[] = {
        {{160, 60}, CellRect{0, 0, 160, 60}},
        {{200, 70}, CellRect{20, 5, 160, 60}},
        {{300, 100}, CellRect{70, 20, 160, 60}},
        {{161, 61}, CellRect{0, 0, 160, 60}},  // odd leftover goes right and below
        {{80, 24}, CellRect{8, 0, 64, 24}},
        {{100, 30}, CellRect{10, 0, 80, 30}},
        {{120, 100}, CellRect{0, 27, 120, 45}},  // tall: width decides
        {{81, 40}, CellRect{0, 5, 81, 30}},      // 30.375 rows, rounded down
        {{84, 40}, CellRect{0, 4, 84, 32}},      // 31.5 rows, rounded up
        {{24, 9}, CellRect{0, 0, 24, 9}},        // the smallest picture
        {{23, 9}, std::nullopt},
        {{24, 8}, std::nullopt},
        {{40, 8}, std::nullopt},  // wide enough, but 8 rows hold only 21 columns
        {{10, 5}, std::nullopt},
        {{1, 1}, std::nullopt},
        {{0, 0}, std::nullopt},
        {{-5, 30}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto actual = fitTerminalPicture(c.terminal);
        EXPECT_EQ(actual, c.expected) << "terminal " << describe(c.terminal) << ": expected " << describe(c.expected)
                                      << ", got " << describe(actual);
    }
}

TEST(RenderBraillePicture, EachDotPositionSetsItsUnicodeBit) {
    // At full size columns are one pixel a dot and rows are stretched 5 -> 6
    // (dot d shows pixel row d * 5 / 6): pixel rows 1 and 2 land on dot rows 2
    // and 3 of cell row 0, pixel rows 3 and 4 on dot rows 0 and 1 of cell row 1.
    struct Case {
        int x, y;
        int cellCol, cellRow;
        std::uint8_t dots;
    };
    const Case cases[] = {
        {0, 3, 0, 1, 0x01},      {0, 4, 0, 1, 0x02},      {0, 1, 0, 0, 0x04},     {0, 2, 0, 0, 0x40},
        {1, 3, 0, 1, 0x08},      {1, 4, 0, 1, 0x10},      {1, 1, 0, 0, 0x20},     {1, 2, 0, 0, 0x80},
        {0, 0, 0, 0, 0x03},      {7, 5, 3, 1, 0x20 | 0x80},  // the rows shown twice by the stretch
        {319, 199, 159, 59, 0x80},                            // the last pixel is the last dot
    };
    for (const Case& c : cases) {
        auto page = blankPage();
        setPixel(*page, c.x, c.y, 9);
        const CellGrid grid = renderBraillePicture(*page, {160, 60});
        for (int row = 0; row < grid.rows; ++row) {
            for (int col = 0; col < grid.cols; ++col) {
                const bool lit = col == c.cellCol && row == c.cellRow;
                const TerminalCell expected = lit ? TerminalCell{BrailleBlank + c.dots, 9} : TerminalCell{};
                const TerminalCell& actual = grid.at(col, row);
                ASSERT_EQ(actual, expected) << "pixel (" << c.x << ", " << c.y << "), cell (" << col << ", " << row
                                            << "): expected U+" << std::hex << static_cast<unsigned>(expected.glyph)
                                            << ", got U+" << static_cast<unsigned>(actual.glyph) << std::dec
                                            << " colour " << int(actual.colour);
            }
        }
    }
}

// A lone point must never vanish, whatever the size: each pixel lights dots
// inside the picture, one dot when the picture is shrunk (two at most where the
// full-size stretch repeats a row), and walking the pixels of a row or column
// walks the dots in order without skipping one, so nothing is lost in a gap.
// The two axes are mapped apart, so one row and one column (away from the
// edges, so that an offset mixed up with the other axis shows) walk them all.
TEST(RenderBraillePicture, LonePointSurvivesAtEverySize) {
    const TerminalSize sizes[] = {{160, 60}, {80, 24}, {24, 9}, {100, 37}, {41, 15}};
    for (const TerminalSize size : sizes) {
        const CellRect picture = *fitTerminalPicture(size);
        const int dotCols = picture.cols * 2;
        const int dotRows = picture.rows * 4;
        const bool stretched = dotRows > ScreenHeight;

        auto lightOne = [&](int x, int y) {
            auto page = blankPage();
            setPixel(*page, x, y, 9);
            std::vector<LitDot> dots = litDots(renderBraillePicture(*page, size));
            for (LitDot& d : dots) {
                d.x -= picture.left * 2;
                d.y -= picture.top * 4;
                EXPECT_TRUE(d.x >= 0 && d.x < dotCols && d.y >= 0 && d.y < dotRows)
                    << describe(size) << ": pixel (" << x << ", " << y << ") lit a dot outside the picture";
            }
            const std::size_t most = stretched ? 2 : 1;
            EXPECT_TRUE(!dots.empty() && dots.size() <= most)
                << describe(size) << ": pixel (" << x << ", " << y << ") lit " << dots.size() << " dots";
            return dots;
        };

        {
            const int y = 123;
            int lastDot = -1;
            for (int x = 0; x < ScreenWidth; ++x) {
                const auto dots = lightOne(x, y);
                if (dots.empty()) return;
                EXPECT_TRUE(dots[0].x == lastDot || dots[0].x == lastDot + 1)
                    << describe(size) << ": pixel column " << x << " on dot column " << dots[0].x << " after "
                    << lastDot;
                lastDot = dots[0].x;
            }
            EXPECT_EQ(lastDot, dotCols - 1) << describe(size);
        }
        {
            const int x = 201;
            int lastDot = -1;
            for (int y = 0; y < ScreenHeight; ++y) {
                const auto dots = lightOne(x, y);
                if (dots.empty()) return;
                for (const LitDot& d : dots) {
                    EXPECT_TRUE(d.y == lastDot || d.y == lastDot + 1)
                        << describe(size) << ": pixel row " << y << " on dot row " << d.y << " after " << lastDot;
                    lastDot = d.y;
                }
            }
            EXPECT_EQ(lastDot, dotRows - 1) << describe(size);
        }
    }
}

TEST(RenderBraillePicture, PictureCentredOnBlack) {
    auto page = blankPage();
    page->fill(9);
    for (const TerminalSize size : {TerminalSize{200, 70}, {80, 24}, {300, 100}, {30, 30}, {160, 60}}) {
        const CellRect picture = *fitTerminalPicture(size);
        const CellGrid grid = renderBraillePicture(*page, size);
        ASSERT_EQ(grid.cols, size.cols);
        ASSERT_EQ(grid.rows, size.rows);
        for (int row = 0; row < grid.rows; ++row) {
            for (int col = 0; col < grid.cols; ++col) {
                const bool inside = col >= picture.left && col < picture.left + picture.cols && row >= picture.top &&
                                    row < picture.top + picture.rows;
                const TerminalCell expected = inside ? TerminalCell{BrailleBlank + 0xFF, 9} : TerminalCell{};
                ASSERT_EQ(grid.at(col, row), expected) << describe(size) << " cell (" << col << ", " << row << ")";
            }
        }
    }
}

TEST(RenderBraillePicture, CellColourIsTheMostFrequentLitColour) {
    struct Pixel {
        int x, y, colour;
    };
    struct Case {
        const char* name;
        TerminalSize terminal;
        std::vector<Pixel> pixels;
        int expected;
    };
    const Case cases[] = {
        {"majority wins over a brighter colour", {160, 60}, {{0, 1, 1}, {1, 1, 1}, {0, 2, 12}}, 1},
        {"a tie goes to the higher number", {160, 60}, {{0, 1, 1}, {1, 1, 9}}, 9},
        {"a tie goes to the higher number, either order", {160, 60}, {{0, 1, 9}, {1, 1, 1}}, 9},
        {"colour 15 can win", {160, 60}, {{0, 1, 15}, {1, 2, 15}, {1, 1, 3}}, 15},
        // 80x24 shows 320 x 200 on 128 x 96 dots: pixels 0 and 1 share a dot.
        {"pixels sharing one dot each count", {80, 24}, {{0, 0, 2}, {1, 0, 2}, {3, 0, 5}}, 2},
    };
    for (const Case& c : cases) {
        auto page = blankPage();
        for (const Pixel& p : c.pixels) setPixel(*page, p.x, p.y, p.colour);
        const CellRect picture = *fitTerminalPicture(c.terminal);
        const CellGrid grid = renderBraillePicture(*page, c.terminal);
        EXPECT_EQ(int(grid.at(picture.left, picture.top).colour), c.expected) << c.name;
    }
}

// The grid as text, one string per row, braille shown as '#', and the colour
// of every non-blank cell checked on the way.
std::vector<std::string> gridText(const CellGrid& grid, int textColour) {
    std::vector<std::string> lines;
    for (int row = 0; row < grid.rows; ++row) {
        std::string line;
        for (int col = 0; col < grid.cols; ++col) {
            const TerminalCell& cell = grid.at(col, row);
            line += cell.glyph < 0x80 ? static_cast<char>(cell.glyph) : '#';
            EXPECT_EQ(int(cell.colour), cell.glyph == U' ' ? 0 : textColour) << "cell (" << col << ", " << row << ")";
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(RenderBraillePicture, TooSmallTerminalShowsWhatItNeeds) {
    struct Case {
        TerminalSize terminal;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{10, 5}, {"          ", "          ", "need 24x9 ", "          ", "          "}},
        {{31, 2}, {" Terminal too small: need 24x9 ", "                               "}},
        {{29, 1}, {"Terminal too small: need 24x9"}},
        {{28, 1}, {"         need 24x9          "}},
        {{9, 1}, {"need 24x9"}},
        {{8, 3}, {"        ", "        ", "        "}},  // nothing fits: black
        {{1, 1}, {" "}},
        {{40, 0}, {}},
        {{0, 0}, {}},
    };
    auto page = blankPage();
    page->fill(9);
    for (const Case& c : cases) {
        const CellGrid grid = renderBraillePicture(*page, c.terminal);
        EXPECT_EQ(gridText(grid, TooSmallMessageColour), c.expected) << describe(c.terminal);
    }
}

// A terminal just good enough to check the writer: cursor moves, SGR colours,
// clearing, synchronized-output brackets and UTF-8 text. Anything else in the
// stream, or a glyph written past the right margin (which a real terminal
// would wrap and so shift everything after it), is recorded as a fault.
class TerminalModel {
public:
    struct Cell {
        char32_t glyph = U'?';  // not yet written: neither blank nor braille
        int foreground = 39;
        int background = 49;
        bool operator==(const Cell&) const = default;
    };

    TerminalModel(int cols, int rows) : cols_(cols), rows_(rows), cells_(static_cast<std::size_t>(cols) * rows) {}

    void feed(std::string_view bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if (byte == 0x1b) {
                i = control(bytes, i);
            } else {
                int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
                char32_t c = length == 1 ? byte : byte & (0x7F >> length);
                for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
                put(c);
                i += length;
            }
        }
    }

    const Cell& at(int col, int row) const { return cells_[static_cast<std::size_t>(row) * cols_ + col]; }
    int glyphsWritten() const { return glyphsWritten_; }
    const std::vector<std::string>& faults() const { return faults_; }
    bool insideSynchronized() const { return synchronized_; }

private:
    std::size_t control(std::string_view bytes, std::size_t i) {
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
            faults_.push_back("escape without [");
            return i + 1;
        }
        std::size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        const std::string params(bytes.substr(i + 2, end - i - 2));
        const char final = bytes[end];
        std::vector<int> numbers;
        std::istringstream in(params[0] == '?' ? params.substr(1) : params);
        for (std::string part; std::getline(in, part, ';');) numbers.push_back(part.empty() ? 0 : std::stoi(part));
        if (params == "?2026" && final == 'h') {
            if (synchronized_) faults_.push_back("nested ?2026h");
            synchronized_ = true;
        } else if (params == "?2026" && final == 'l') {
            if (!synchronized_) faults_.push_back("?2026l without ?2026h");
            synchronized_ = false;
        } else if (final == 'H' && numbers.size() == 2) {
            row_ = numbers[0] - 1;
            col_ = numbers[1] - 1;
            if (row_ < 0 || row_ >= rows_ || col_ < 0 || col_ >= cols_) faults_.push_back("cursor off screen");
        } else if (final == 'm') {
            if (numbers.empty()) numbers.push_back(0);
            for (const int n : numbers) {
                if (n == 0) foreground_ = 39, background_ = 49;
                else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) foreground_ = n;
                else if (n >= 40 && n <= 47) background_ = n;
                else faults_.push_back("SGR " + std::to_string(n));
            }
        } else if (final == 'J' && params == "2") {
            for (Cell& cell : cells_) cell = {U' ', foreground_, background_};
        } else {
            faults_.push_back("unexpected control " + params + final);
        }
        return end + 1;
    }

    void put(char32_t c) {
        if (row_ < 0 || col_ < 0 || col_ >= cols_) {
            faults_.push_back("glyph written at (" + std::to_string(col_) + ", " + std::to_string(row_) + ")");
            return;
        }
        cells_[static_cast<std::size_t>(row_) * cols_ + col_] = {c, foreground_, background_};
        ++col_;  // at the last column this leaves the cursor at the margin
        ++glyphsWritten_;
    }

    int cols_, rows_;
    std::vector<Cell> cells_;
    int col_ = -1, row_ = -1;
    int foreground_ = 39, background_ = 49;
    bool synchronized_ = false;
    int glyphsWritten_ = 0;
    std::vector<std::string> faults_;
};

// What the terminal must show for a grid: every cell on black, non-blank
// glyphs in their colour (a blank's foreground does not show).
void expectShows(const TerminalModel& terminal, const CellGrid& grid, const std::string& when) {
    ASSERT_TRUE(terminal.faults().empty()) << when << ": " << terminal.faults().front();
    EXPECT_FALSE(terminal.insideSynchronized()) << when;
    for (int row = 0; row < grid.rows; ++row) {
        for (int col = 0; col < grid.cols; ++col) {
            const TerminalCell& want = grid.at(col, row);
            const TerminalModel::Cell& got = terminal.at(col, row);
            ASSERT_EQ(got.glyph, want.glyph) << when << ", cell (" << col << ", " << row << ")";
            ASSERT_EQ(got.background, 40) << when << ", cell (" << col << ", " << row << ")";
            if (want.glyph != U' ') {
                ASSERT_EQ(got.foreground, sgrForeground(want.colour)) << when << ", cell (" << col << ", " << row << ")";
            }
        }
    }
}

CellGrid blankGrid(int cols, int rows) {
    return {cols, rows, std::vector<TerminalCell>(static_cast<std::size_t>(cols) * rows)};
}

void setCell(CellGrid& grid, int col, int row, TerminalCell cell) {
    grid.cells[static_cast<std::size_t>(row) * grid.cols + col] = cell;
}

TEST(BrailleFrameWriter, WritesOnlyChangedCellsAndNothingWhenUnchanged) {
    BrailleFrameWriter writer;
    CellGrid grid = blankGrid(4, 2);
    setCell(grid, 0, 0, {BrailleBlank + 0x01, 9});
    setCell(grid, 0, 1, {BrailleBlank + 0x40, 9});
    ASSERT_FALSE(writer.nextFrame(grid).empty());

    EXPECT_EQ(writer.nextFrame(grid), "") << "an unchanged grid writes nothing";

    struct Step {
        const char* name;
        std::vector<std::pair<std::pair<int, int>, TerminalCell>> changes;
        std::string expected;
    };
    const Step steps[] = {
        {"one cell",
         {{{2, 1}, {BrailleBlank + 0x01, 9}}},
         "\x1b[?2026h\x1b[40m\x1b[2;3H\x1b[94m\xe2\xa0\x81\x1b[?2026l"},
        {"a run shares one cursor move and one colour; a blank needs no colour",
         {{{1, 0}, {BrailleBlank + 0x03, 9}},
          {{2, 0}, {BrailleBlank + 0x07, 9}},
          {{3, 0}, {BrailleBlank + 0xFF, 12}},
          {{0, 1}, {}}},
         "\x1b[?2026h\x1b[40m\x1b[1;2H\x1b[94m\xe2\xa0\x83\xe2\xa0\x87\x1b[91m\xe2\xa3\xbf\x1b[2;1H \x1b[?2026l"},
        {"only the colour changed",
         {{{0, 0}, {BrailleBlank + 0x01, 2}}},
         "\x1b[?2026h\x1b[40m\x1b[1;1H\x1b[32m\xe2\xa0\x81\x1b[?2026l"},
        {"the colour is set again in a new frame, never assumed",
         {{{3, 1}, {BrailleBlank + 0x80, 2}}},
         "\x1b[?2026h\x1b[40m\x1b[2;4H\x1b[32m\xe2\xa2\x80\x1b[?2026l"},
    };
    for (const Step& step : steps) {
        for (const auto& [where, cell] : step.changes) setCell(grid, where.first, where.second, cell);
        EXPECT_EQ(writer.nextFrame(grid), step.expected) << step.name;
        EXPECT_EQ(writer.nextFrame(grid), "") << step.name << ", written again";
    }
}

TEST(BrailleFrameWriter, FullRedrawClearsToBlackAndDrawsEverything) {
    auto page = blankPage();
    for (int i = 0; i < 40; ++i) setPixel(*page, (i * 37) % ScreenWidth, (i * 53) % ScreenHeight, 9 + i % 3);
    const CellGrid small = renderBraillePicture(*page, {80, 24});
    const CellGrid large = renderBraillePicture(*page, {100, 40});

    struct Case {
        const char* name;
        bool forced;  // forceFullRedraw before the frame
        const CellGrid* before;
        const CellGrid* grid;
    };
    const Case cases[] = {
        {"first frame", false, nullptr, &small},
        {"after a resize", false, &large, &small},
        {"forced with the same grid", true, &small, &small},
    };
    for (const Case& c : cases) {
        BrailleFrameWriter writer;
        if (c.before) writer.nextFrame(*c.before);
        if (c.forced) writer.forceFullRedraw();
        const std::string bytes = writer.nextFrame(*c.grid);
        // A terminal left with stray text in another colour.
        TerminalModel terminal(c.grid->cols, c.grid->rows);
        terminal.feed("\x1b[1;1H\x1b[31;47mleftover");
        terminal.feed(bytes);
        EXPECT_TRUE(bytes.starts_with("\x1b[?2026h")) << c.name;
        EXPECT_TRUE(bytes.ends_with("\x1b[?2026l")) << c.name;
        EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos) << c.name;
        EXPECT_EQ(terminal.glyphsWritten() - 8, c.grid->cols * c.grid->rows) << c.name << ": every cell is written";
        expectShows(terminal, *c.grid, c.name);
        EXPECT_EQ(writer.nextFrame(*c.grid), "") << c.name << ", then unchanged";
    }
}

// Frames of a changing picture replayed on a terminal always leave it showing
// the latest grid, even when something writes in other colours between them,
// and a frame writes exactly the cells that changed.
TEST(BrailleFrameWriter, ReplayedFramesReproduceEveryGrid) {
    const TerminalSize size{90, 30};
    BrailleFrameWriter writer;
    TerminalModel terminal(size.cols, size.rows);
    auto page = blankPage();
    CellGrid previous;
    for (int frame = 0; frame < 12; ++frame) {
        // Points come and go, and change colour, from frame to frame.
        for (int i = 0; i < 60; ++i) {
            const int x = (i * 41 + frame * 13) % ScreenWidth;
            const int y = (i * 29 + frame * 7) % ScreenHeight;
            setPixel(*page, x, y, (frame + i) % 4 == 0 ? 0 : 1 + (i + frame) % 15);
        }
        const CellGrid grid = renderBraillePicture(*page, size);
        const std::string bytes = writer.nextFrame(grid);
        const int before = terminal.glyphsWritten();
        terminal.feed(bytes);
        const std::string when = "frame " + std::to_string(frame);
        expectShows(terminal, grid, when);
        if (frame > 0) {
            int changed = 0;
            for (std::size_t i = 0; i < grid.cells.size(); ++i) changed += grid.cells[i] != previous.cells[i];
            EXPECT_EQ(terminal.glyphsWritten() - before, changed) << when;
            EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos) << when;
        }
        previous = grid;
        terminal.feed("\x1b[0m\x1b[33m");
    }
}

}  // namespace
}  // namespace rays
