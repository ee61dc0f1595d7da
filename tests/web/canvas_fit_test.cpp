/*
 * Checks where the picture goes on a stage given in device pixels, and how its corner is then
 * moved for a given pixel ratio. fitCanvas picks size and centred position; alignCanvas takes such
 * a rectangle and shifts the corner without touching the size.
 */
#include "web/canvas_fit.h"

#include <gtest/gtest.h>

#include <ostream>

namespace rays {

// Stands outside the unnamed namespace so that gtest finds it through the type's own namespace
// when it prints a mismatch.
std::ostream& operator<<(std::ostream& out, const PictureRect& r) {
    return out << r.width << "x" << r.height << " at " << r.x << "," << r.y;
}

namespace {

struct FitCase {
    const char* name;
    int width, height;  // the stage, in device pixels
    PictureRect expected;
};

template <std::size_t N>
void expectFits(const FitCase (&cases)[N]) {
    for (const FitCase& c : cases)
        EXPECT_EQ(fitCanvas(c.width, c.height), c.expected)
            << c.name << ": a stage of " << c.width << "x" << c.height;
}

// The multiple is the smaller of width / 320 and height / 240 in whole numbers: 1920x1080 gives 6
// and 4, so 1280x960, centred at 320,60. Halves of odd margins round down.
TEST(FitCanvas, TakesTheLargestWholeMultipleOf320By240) {
    const FitCase cases[] = {
        {"exactly one frame", 320, 240, {0, 0, 320, 240}},
        {"just short of two frames", 639, 479, {159, 119, 320, 240}},
        {"a 1280x960 stage: four, filling it", 1280, 960, {0, 0, 1280, 960}},
        {"a wide full screen: the height decides", 1920, 1080, {320, 60, 1280, 960}},
        {"a tall stage that a whole multiple nearly fills", 1000, 2000, {20, 640, 960, 720}},
        {"five frames, each page pixel 5x6", 1600, 1200, {0, 0, 1600, 1200}},
        {"an odd margin goes right and down", 961, 721, {0, 0, 960, 720}},
    };
    expectFits(cases);
}

// In portrait a whole multiple stays if it covers at least fifteen sixteenths of the width.
// Otherwise the full width is used with three quarters of it as height, rounded: 1170 gives 877.5,
// so 878.
TEST(FitCanvas, TakesTheWholeWidthInPortrait) {
    const FitCase cases[] = {
        {"a phone, 390 CSS px at 3x: 960 would leave 210 black", 1170, 2436, {0, 779, 1170, 878}},
        {"412 CSS px at 2.625x", 1082, 2306, {0, 747, 1082, 812}},
        {"360 CSS px at 2x: 640 of 720 is too little", 720, 1400, {0, 430, 720, 540}},
        {"428 CSS px at 3x: 1280 of 1284 is a whole multiple", 1284, 2650, {2, 845, 1280, 960}},
        {"a whole multiple that is the whole width", 1280, 2000, {0, 520, 1280, 960}},
        {"960 of 1025 is just under fifteen sixteenths", 1025, 2000, {0, 615, 1025, 769}},
        {"960 of 1024 is fifteen sixteenths", 1024, 2000, {32, 640, 960, 720}},
        {"square is landscape still", 1170, 1170, {105, 225, 960, 720}},
    };
    expectFits(cases);
}

TEST(FitCanvas, FallsBackToThe43FitBelowOneFrame) {
    const FitCase cases[] = {
        {"narrower than 320", 300, 400, {0, 87, 300, 225}},
        {"lower than 240", 800, 200, {266, 0, 267, 200}},
        {"nothing to show in", 0, 500, {0, 0, 0, 0}},
        {"a negative size", -5, -5, {0, 0, 0, 0}},
    };
    expectFits(cases);
}

// The corner goes down to a multiple of the smallest count of device pixels that makes whole CSS
// pixels. At 2.625 that is 21, since 21 / 2.625 = 8, and 747 becomes 35 * 21 = 735. Without such a
// count the rectangle stays as it is.
TEST(AlignCanvas, PutsTheCornerOnAWholeCssAndDevicePixel) {
    struct Case {
        const char* name;
        PictureRect rect;
        double pixelRatio;
        PictureRect expected;
    };
    const Case cases[] = {
        {"at 1x every pixel is whole", {159, 119, 320, 240}, 1, {159, 119, 320, 240}},
        {"at 2x an odd device pixel is half a CSS pixel",
         {0, 339, 720, 540},
         2,
         {0, 338, 720, 540}},
        {"at 2x an even one stays", {200, 54, 1600, 1200}, 2, {200, 54, 1600, 1200}},
        {"at 3x, to a multiple of 3", {2, 845, 1280, 960}, 3, {0, 843, 1280, 960}},
        {"at 1.5x, 3 device pixels are 2 CSS pixels",
         {195, 94, 960, 720},
         1.5,
         {195, 93, 960, 720}},
        {"at 2.625x, 21 device pixels are 8 CSS pixels",
         {0, 747, 1082, 812},
         2.625,
         {0, 735, 1082, 812}},
        {"at 1.25x, 5 are 4", {180, 107, 640, 480}, 1.25, {180, 105, 640, 480}},
        {"a ratio with no whole multiple up to 64", {7, 9, 320, 240}, 1.4142136, {7, 9, 320, 240}},
        {"no ratio at all", {7, 9, 320, 240}, 0, {7, 9, 320, 240}},
    };
    for (const Case& c : cases) EXPECT_EQ(alignCanvas(c.rect, c.pixelRatio), c.expected) << c.name;
}

}  // namespace
}  // namespace rays
