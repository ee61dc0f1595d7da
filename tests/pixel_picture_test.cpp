/*
 * Checks where a 4:3 picture is placed in a terminal and how a page is scaled to fill it.
 * Placements are turned into one line of text and compared whole, while scaled pages are compared
 * pixel by pixel with a mapping worked out again in the test. Enlarging and shrinking are tested
 * apart because they keep different promises: even blocks in the one, no lost points in the other.
 */
#include "terminal/pixel_picture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace rays {
namespace {

// One string for the whole result, so that a failure shows size, position, cell and offset
// together.
std::string describe(const std::optional<PixelPlacement>& p) {
    if (!p) return "none";
    const PictureRect& r = p->picture;
    return std::to_string(r.width) + "x" + std::to_string(r.height) + " at " + std::to_string(r.x) +
           "," + std::to_string(r.y) + " cell " + std::to_string(p->col) + "," +
           std::to_string(p->row) + " +" + std::to_string(p->offsetX()) + "+" +
           std::to_string(p->offsetY());
}

// The limit case, traced: 1800 x 1200 over 200 x 60 cells makes cells of 9 x 20, and one row less
// leaves 1180 pixels of height. 1000 x 750 is then centred at x (1800 - 1000) / 2 = 400 and y
// (1180 - 750) / 2 = 215, which is column 44 with 4 over and row 10 with 15 over.
TEST(PlacePixelPicture, LargestFourByThreeAboveTheLastRowCentred) {
    const struct {
        const char* name;
        TerminalSize cells;
        PixelSize pixels;
        std::optional<PixelSize> largest;
        const char* expected;
    } cases[] = {
        // 1000 x 1000 less a 20-pixel row: the width is the limit.
        {"square, width the limit",
         {100, 50},
         {1000, 1000},
         {},
         "1000x750 at 0,115 cell 0,5 +0+15"},
        // kitty at 960 x 744 (80 x 24 of 12 x 31): 960 x 713 -> 951 x 713.
        {"wide, height the limit", {80, 24}, {960, 744}, {}, "951x713 at 4,0 cell 0,0 +4+0"},
        {"xterm's 1000 x 1000 limit",
         {200, 60},
         {1800, 1200},
         PixelSize{1000, 1000},
         "1000x750 at 400,215 cell 44,10 +4+15"},
        {"an exact fit of 960 x 720 over a row",
         {96, 37},
         {960, 740},
         {},
         "960x720 at 0,0 cell 0,0 +0+0"},
        // xterm tells the window's pixels, 4 more than its 137 cells of 8.
        {"pixels beyond whole cells",
         {137, 37},
         {1100, 640},
         {},
         "816x612 at 140,0 cell 17,0 +4+0"},
        {"one row of cells holds no picture", {80, 1}, {800, 20}, {}, "none"},
        {"no pixels", {80, 24}, {0, 0}, {}, "none"},
    };
    // Where the cells don't fill the window, centring goes by the cells: 137 of 8 pixels are 1096,
    // and (1096 - 816) / 2 is 140, where the window's 1100 would give 142.
    for (const auto& c : cases)
        EXPECT_EQ(describe(placePixelPicture(c.cells, c.pixels, c.largest)), c.expected) << c.name;
}

// A page whose pixels all differ from their neighbours: colours by position.
std::unique_ptr<Page> checkerPage() {
    auto page = std::make_unique<Page>();
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            (*page)[static_cast<std::size_t>(y) * ScreenWidth + x] =
                static_cast<std::uint8_t>((x + 3 * y) % 16);
    return page;
}

// Enlarging: every page pixel is one block of whole terminal pixels, all of
// its colour, every block as wide as its neighbours to within a pixel.
TEST(ScalePicture, EachPagePixelIsAnEvenBlockOfItsOwnColour) {
    const auto page = checkerPage();
    for (const PixelSize size : {PixelSize{960, 720}, PixelSize{1000, 750}, PixelSize{951, 713},
                                 PixelSize{320, 240}, PixelSize{1601, 1201}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        ScaledPicture scaled;
        scalePicture(*page, size.width, size.height, scaled);
        ASSERT_EQ(scaled.lineOfRow.size(), static_cast<std::size_t>(size.height));
        std::vector<int> columnWidths(ScreenWidth), rowHeights(ScreenHeight);
        for (int y = 0; y < size.height; ++y) {
            // The expected page row, rounded down, in long long as a guard against overflow. At
            // 720 rows, y 3 gives 600 / 720 = 0 and y 4 gives 800 / 720 = 1, so blocks are 3 or 4
            // rows high.
            const int pageRow =
                static_cast<int>(static_cast<long long>(y) * ScreenHeight / size.height);
            ++rowHeights[static_cast<std::size_t>(pageRow)];
            for (int x = 0; x < size.width; ++x) {
                const int pageCol =
                    static_cast<int>(static_cast<long long>(x) * ScreenWidth / size.width);
                // Counted on the first row alone, or each width would come out multiplied by the
                // height.
                if (y == 0) ++columnWidths[static_cast<std::size_t>(pageCol)];
                ASSERT_EQ(scaled.row(y)[x],
                          (*page)[static_cast<std::size_t>(pageRow) * ScreenWidth + pageCol])
                    << "pixel " << x << "," << y;
            }
        }
        const auto [minW, maxW] = std::minmax_element(columnWidths.begin(), columnWidths.end());
        const auto [minH, maxH] = std::minmax_element(rowHeights.begin(), rowHeights.end());
        EXPECT_LE(*maxW - *minW, 1);
        EXPECT_LE(*maxH - *minH, 1);
        EXPECT_GE(*minW, 1);
        EXPECT_EQ(scaled.lines.size(), static_cast<std::size_t>(ScreenHeight) * size.width)
            << "each distinct row kept once";
    }
}

// Taking one page pixel for each terminal pixel would not do here: the last of 120 columns would
// read page column 119 * 320 / 120 = 317 and miss the point at 319. The count of 4 also shows that
// no point spreads into a second pixel.
TEST(ScalePicture, ShrinkingKeepsLonePoints) {
    auto page = std::make_unique<Page>();
    const int points[][2] = {{0, 0}, {319, 199}, {160, 100}, {77, 33}};
    for (const auto& p : points) (*page)[static_cast<std::size_t>(p[1]) * ScreenWidth + p[0]] = 9;
    ScaledPicture scaled;
    scalePicture(*page, 120, 90, scaled);
    int lit = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) lit += scaled.row(y)[x] == 9;
    EXPECT_EQ(lit, 4) << "every point, one terminal pixel each";
}

}  // namespace
}  // namespace rays
