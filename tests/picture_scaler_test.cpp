#include "neutral/picture_scaler.h"

#include <gtest/gtest.h>

#include <vector>

namespace rays {
namespace {

// Colours as a surface would hold them: 0x00RRGGBB.
std::array<std::uint32_t, 16> xrgbPalette() {
    std::array<std::uint32_t, 16> palette{};
    for (int c = 0; c < 16; ++c) {
        const Rgb rgb = paletteColour(c);
        palette[static_cast<std::size_t>(c)] =
            (std::uint32_t{rgb.r} << 16) | (std::uint32_t{rgb.g} << 8) | rgb.b;
    }
    return palette;
}

struct Surface {
    int width, height;
    std::vector<std::uint32_t> pixels;
    Surface(int w, int h, std::uint32_t fill = 0xDEADBEEF)
        : width(w), height(h), pixels(static_cast<std::size_t>(w * h), fill) {}
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

Page checkerboardOfPoints() {
    Page page{};
    for (int row = 0; row < ScreenHeight; row += 7)
        for (int column = row % 3; column < ScreenWidth; column += 5)
            page[static_cast<std::size_t>(row * ScreenWidth + column)] =
                static_cast<std::uint8_t>(1 + (row + column) % 15);
    return page;
}

Surface draw(const Page& page, int width, int height) {
    Surface surface(width, height);
    PictureScaler scaler(xrgbPalette());
    scaler.fit(fitPicture(width, height));
    scaler.draw(page, surface.pixels.data(), width * 4);
    return surface;
}

TEST(PictureScaler, EveryPagePixelShowsItsOwnColourAtItsBlockCentre) {
    const Page page = checkerboardOfPoints();
    const auto palette = xrgbPalette();
    for (auto [w, h] : {std::pair{320, 240}, {640, 480}, {960, 720}, {1000, 600}, {1920, 1080},
                        {333, 777}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const Surface s = draw(page, w, h);
        const PictureRect r = fitPicture(w, h);
        int wrong = 0;
        for (int row = 0; row < ScreenHeight; ++row)
            for (int column = 0; column < ScreenWidth; ++column) {
                const int x = r.x + (2 * column + 1) * r.width / (2 * ScreenWidth);
                const int y = r.y + (2 * row + 1) * r.height / (2 * ScreenHeight);
                wrong += s.at(x, y) != palette[page[static_cast<std::size_t>(row * ScreenWidth + column)]];
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PictureScaler, RowsOfA4To3PictureAreEvenBlocksWithOneSoftSeamAtMost) {
    // One lit row: at 960 x 720 each page row is 3.6 window rows tall, so it
    // covers three whole rows and shares at most one row at each edge.
    Page page{};
    for (int column = 0; column < ScreenWidth; ++column) page[100 * ScreenWidth + column] = 15;
    const Surface s = draw(page, 960, 720);
    int full = 0, partial = 0;
    for (int y = 0; y < 720; ++y) {
        const std::uint32_t pixel = s.at(480, y);
        if (pixel == 0xFFFFFF) ++full;
        else if (pixel != 0) ++partial;
    }
    EXPECT_EQ(full, 3);
    EXPECT_LE(partial, 2);
}

TEST(PictureScaler, LeavesTheBorderAloneAndShrinksWithoutLosingTheFrame) {
    Page page{};
    page.fill(9);
    const Surface wide = draw(page, 1000, 600);  // pillarboxed: picture 800 x 600 at x 100
    EXPECT_EQ(wide.at(99, 300), 0xDEADBEEFu);
    EXPECT_EQ(wide.at(900, 300), 0xDEADBEEFu);
    EXPECT_EQ(wide.at(100, 0), xrgbPalette()[9]);
    EXPECT_EQ(wide.at(899, 599), xrgbPalette()[9]);

    const Surface tiny = draw(checkerboardOfPoints(), 40, 30);  // smaller than the page
    for (std::uint32_t pixel : tiny.pixels) ASSERT_NE(pixel, 0xDEADBEEFu);
}

}  // namespace
}  // namespace rays
