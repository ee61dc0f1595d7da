#include "web/canvas_fit.h"

#include <gtest/gtest.h>

#include <ostream>

namespace rays {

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

TEST(FitCanvas, TakesTheLargestWholeMultipleOf320By240) {
    const FitCase cases[] = {
        {"exactly one frame", 320, 240, {0, 0, 320, 240}},
        {"just short of two frames", 639, 479, {159, 119, 320, 240}},
        {"a 1280x960 stage: four, filling it", 1280, 960, {0, 0, 1280, 960}},
        {"a wide full screen: the height decides", 1920, 1080, {320, 60, 1280, 960}},
        {"a tall stage: the width decides", 1000, 2000, {20, 640, 960, 720}},
        {"five frames, each page pixel 5x6", 1600, 1200, {0, 0, 1600, 1200}},
        {"an odd margin goes right and down", 961, 721, {0, 0, 960, 720}},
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

}  // namespace
}  // namespace rays
