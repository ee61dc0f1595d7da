#include "terminal/braille_picture.h"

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

void setPixel(Page& page, int x, int y, int colour) {
    page[y * ScreenWidth + x] = static_cast<std::uint8_t>(colour);
}

std::string describe(TerminalSize size) {
    return std::to_string(size.cols) + "x" + std::to_string(size.rows);
}

std::string describe(const std::optional<CellRect>& rect) {
    if (!rect) return "none";
    std::ostringstream out;
    out << "{left " << rect->left << ", top " << rect->top << ", " << rect->cols << "x"
        << rect->rows << "}";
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
                    if ((glyph - BrailleBlank) & brailleDotBit(c, r))
                        dots.push_back({col * 2 + c, row * 4 + r});
                }
            }
        }
    }
    return dots;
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
        EXPECT_EQ(actual, c.expected) << "terminal " << describe(c.terminal) << ": expected "
                                      << describe(c.expected) << ", got " << describe(actual);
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
        {0, 3, 0, 1, 0x01},        {0, 4, 0, 1, 0x02}, {0, 1, 0, 0, 0x04},
        {0, 2, 0, 0, 0x40},        {1, 3, 0, 1, 0x08}, {1, 4, 0, 1, 0x10},
        {1, 1, 0, 0, 0x20},        {1, 2, 0, 0, 0x80}, {0, 0, 0, 0, 0x03},
        {7, 5, 3, 1, 0x20 | 0x80},  // the rows shown twice by the stretch
        {319, 199, 159, 59, 0x80},  // the last pixel is the last dot
    };
    for (const Case& c : cases) {
        auto page = blankPage();
        setPixel(*page, c.x, c.y, 9);
        const CellGrid grid = renderBraillePicture(*page, {160, 60});
        // Every case is checked, each up to its first wrong cell.
        int wrong = 0;
        std::ostringstream first;
        for (int row = 0; row < grid.rows; ++row) {
            for (int col = 0; col < grid.cols; ++col) {
                const bool lit = col == c.cellCol && row == c.cellRow;
                const TerminalCell expected =
                    lit ? TerminalCell{BrailleBlank + c.dots, 9} : TerminalCell{};
                const TerminalCell& actual = grid.at(col, row);
                if (actual == expected || wrong++ > 0) continue;
                first << "cell (" << col << ", " << row << "): expected U+" << std::hex
                      << static_cast<unsigned>(expected.glyph) << ", got U+"
                      << static_cast<unsigned>(actual.glyph) << std::dec << " colour "
                      << int(actual.colour);
            }
        }
        EXPECT_EQ(wrong, 0) << "pixel (" << c.x << ", " << c.y << "), first wrong " << first.str();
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
                    << describe(size) << ": pixel (" << x << ", " << y
                    << ") lit a dot outside the picture";
            }
            const std::size_t most = stretched ? 2 : 1;
            EXPECT_TRUE(!dots.empty() && dots.size() <= most)
                << describe(size) << ": pixel (" << x << ", " << y << ") lit " << dots.size()
                << " dots";
            return dots;
        };

        {
            const int y = 123;
            int lastDot = -1;
            for (int x = 0; x < ScreenWidth; ++x) {
                const auto dots = lightOne(x, y);
                if (dots.empty()) return;
                EXPECT_TRUE(dots[0].x == lastDot || dots[0].x == lastDot + 1)
                    << describe(size) << ": pixel column " << x << " on dot column " << dots[0].x
                    << " after " << lastDot;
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
                        << describe(size) << ": pixel row " << y << " on dot row " << d.y
                        << " after " << lastDot;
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
    for (const TerminalSize size :
         {TerminalSize{200, 70}, {80, 24}, {300, 100}, {30, 30}, {160, 60}}) {
        const CellRect picture = *fitTerminalPicture(size);
        const CellGrid grid = renderBraillePicture(*page, size);
        EXPECT_EQ(grid.cols, size.cols) << describe(size);
        EXPECT_EQ(grid.rows, size.rows) << describe(size);
        int wrong = 0, firstCol = -1, firstRow = -1;
        for (int row = 0; row < grid.rows; ++row) {
            for (int col = 0; col < grid.cols; ++col) {
                const bool inside = col >= picture.left && col < picture.left + picture.cols &&
                                    row >= picture.top && row < picture.top + picture.rows;
                const TerminalCell expected =
                    inside ? TerminalCell{BrailleBlank + 0xFF, 9} : TerminalCell{};
                if (grid.at(col, row) == expected || wrong++ > 0) continue;
                firstCol = col, firstRow = row;
            }
        }
        EXPECT_EQ(wrong, 0) << describe(size) << ", first wrong cell (" << firstCol << ", "
                            << firstRow << ")";
    }
}

// Memory follows the picture, never the terminal: a terminal that claims to be
// 65535 cells square gets the 160 x 60 picture and nothing more.
TEST(RenderBraillePicture, HoldsOnlyThePictureOrTheMessage) {
    struct Case {
        TerminalSize terminal;
        CellRect area;
    };
    const Case cases[] = {
        {{65535, 65535}, {32687, 32737, 160, 60}},
        {{10000, 10000}, {4920, 4970, 160, 60}},
        {{200, 66}, {20, 3, 160, 60}},
        {{65535, 8}, {32753, 3, 29, 1}},  // the message, one row
        {{20, 5}, {5, 2, 9, 1}},
        {{8, 3}, {0, 0, 0, 0}},  // nothing fits: all black
    };
    auto page = blankPage();
    page->fill(9);
    for (const Case& c : cases) {
        const CellGrid grid = renderBraillePicture(*page, c.terminal);
        EXPECT_EQ(grid.cols, c.terminal.cols);
        EXPECT_EQ(grid.rows, c.terminal.rows);
        EXPECT_EQ(grid.area, c.area) << describe(c.terminal) << ": expected " << describe(c.area)
                                     << ", got " << describe(grid.area);
        EXPECT_EQ(grid.cells.size(), static_cast<std::size_t>(c.area.cols) * c.area.rows)
            << describe(c.terminal);
        EXPECT_EQ(grid.at(0, 0), TerminalCell{})
            << describe(c.terminal) << ": outside the area is blank";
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
            EXPECT_EQ(int(cell.colour), cell.glyph == U' ' ? 0 : textColour)
                << "cell (" << col << ", " << row << ")";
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

}  // namespace
}  // namespace rays
