#include "terminal/sixel_encoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "sixel_decoder.h"

namespace rays {
namespace {

// The demo's kind of page: lone points of light blue on black, plus a few
// other colours and a solid block, so that bands have more than two colours
// and some have another colour than black as the most common.
std::unique_ptr<Page> testPage() {
    auto page = std::make_unique<Page>();
    for (int i = 0; i < 400; ++i)
        (*page)[static_cast<std::size_t>((i * 37) % ScreenHeight) * ScreenWidth +
                (i * 101) % ScreenWidth] = static_cast<std::uint8_t>(i % 7 == 0 ? 14 : 9);
    for (int y = 40; y < 60; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            (*page)[static_cast<std::size_t>(y) * ScreenWidth + x] = 4;
    (*page)[0] = 15;
    (*page)[ScreenWidth * ScreenHeight - 1] = 6;
    return page;
}

// Every pixel of the decoded sixel is the picture's, the pads black; each
// colour register the picture uses is within 1/255 of the palette.
TEST(Sixel, DecodesToThePictureEveryPixelPaintedAndColoursWithinOne) {
    const auto page = testPage();
    const struct {
        int width, height, padLeft, padTop;
    } cases[] = {
        {960, 720, 0, 0}, {1000, 750, 4, 15}, {320, 200, 0, 5}, {951, 713, 7, 0}, {640, 481, 3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " pad " +
                     std::to_string(c.padLeft) + "," + std::to_string(c.padTop));
        ScaledPicture scaled;
        scalePicture(*page, c.width, c.height, scaled);
        std::string sixel;
        appendSixel(scaled, c.padLeft, c.padTop, sixel);
        const test::DecodedSixel decoded = test::decodeSixel(sixel);
        ASSERT_EQ(decoded.faults, 0);
        ASSERT_EQ(decoded.width, c.padLeft + c.width);
        ASSERT_EQ(decoded.height, c.padTop + c.height);
        int wrong = 0;
        for (int y = 0; y < decoded.height; ++y)
            for (int x = 0; x < decoded.width; ++x) {
                const bool pad = x < c.padLeft || y < c.padTop;
                const int expected = pad ? 0 : scaled.row(y - c.padTop)[x - c.padLeft];
                if (decoded.at(x, y) != expected && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << decoded.at(x, y)
                                  << " instead of " << expected;
            }
        EXPECT_EQ(wrong, 0);
        for (int colour = 0; colour < 16; ++colour) {
            const auto& percent = decoded.percent[static_cast<std::size_t>(colour)];
            if (percent[0] < 0) continue;
            const Rgb rgb = paletteColour(colour);
            const int channels[3] = {rgb.r, rgb.g, rgb.b};
            for (int i = 0; i < 3; ++i)
                EXPECT_LE(std::abs(percent[i] * 255 / 100 - channels[i]), 1)
                    << "colour " << colour << " channel " << i;
        }
    }
}

// The demo's page at 960 x 720 is some 20 KB: the black of a band costs a
// handful of bytes, each lit point about two.
TEST(Sixel, APageOfLonePointsIsSmall) {
    auto page = std::make_unique<Page>();
    for (int i = 0; i < 1500; ++i)
        (*page)[static_cast<std::size_t>((i * 37) % ScreenHeight) * ScreenWidth +
                (i * 101) % ScreenWidth] = 9;
    ScaledPicture scaled;
    scalePicture(*page, 960, 720, scaled);
    std::string sixel;
    appendSixel(scaled, 0, 0, sixel);
    EXPECT_LT(sixel.size(), 1500u * 2 * 6 + 120 * 12) << "some six bytes per point and band";
    ScaledPicture empty;
    scalePicture(Page{}, 960, 720, empty);
    std::string dark;
    appendSixel(empty, 0, 0, dark);
    EXPECT_LT(dark.size(), 120u * 10) << "one run per band";
}

}  // namespace
}  // namespace rays
