/*
 * Draws rays with drawRay on a scripted platform and compares the recorded lengths, headings,
 * bars, points and pages with known values, mostly bit for bit. The recorder in the fixture
 * collects what the renderer reports, while the script supplies the key polled after a bar. Since
 * results must match to the last bit, a change in the order of sums or in where a value is rounded
 * to single can break these tests even if the picture looks the same. The recorder and the demo's
 * page state carry over from one drawRay to the next within a test, so loops clear the recorder
 * before they look at ray 0.
 */
#include "rays/wave_ray.h"

#include <cmath>

#include "app/start_up.h"
#include "runtime/numeric.h"
#include "test_support.h"

namespace rays::test {
namespace {

class WaveRay : public ::testing::Test {
protected:
    DemoFixture f;
    // Bound to the demo inside f, so f has to be declared first: members are initialised in the
    // order of declaration.
    Demo& demo = *f.demo;

    void SetUp() override { startUp(demo); }

    // Spans 600 across and 200 up, which gives the length sqrt(600 * 600 + 200 * 200) = 632.4555
    // and the heading atan(200 / 600) = 0.32175.
    RaySpec firstRay() const {
        RaySpec s;
        s.startX = -300;
        s.startY = 0;
        s.endX = 300;
        s.endY = 200;
        s.amplitude = 200;
        s.pointsPerSide = 4;
        s.twist = 0;
        s.stepScale = 2;
        return s;
    }
};

TEST_F(WaveRay, FirstRayGivesTheseValuesBarForBar) {
    ASSERT_EQ(drawRay(firstRay(), demo.rayContext()), RayResult::Completed);
    ASSERT_EQ(f.recorder.rays.size(), 1u);
    const DrawnRay& ray = f.recorder.rays[0];
    EXPECT_SAME_FLOAT(ray.rayLength, 632.4555f);
    EXPECT_SAME_FLOAT(ray.rayHeading, 0.32175055f);
    ASSERT_EQ(ray.bars.size(), 601u);

    const DrawnBar& bar1 = ray.bars[0];
    EXPECT_SAME_FLOAT(bar1.barPosition, 1.0f);
    // The half width follows a half sine wave along the ray: 200 * sin(pi * 1 / 632.4555) is about
    // 0.99344, close to nothing at the ends and nearly the full amplitude in the middle.
    EXPECT_SAME_FLOAT(bar1.halfWidth, 0.99344426f);
    EXPECT_EQ(bar1.page, 1);
    // Four points of the first side, then four of the second, both starting on the axis, so
    // entries 1 and 5 are equal. The spacing is halfWidth / 4 and the first offset is 0, so the
    // outermost point lies at three quarters of the half width, not at its end.
    const PlottedPoint expected[8] = {{-299.05133f, 0.31622776f},  {-298.97278f, 0.08061308f},
                                      {-298.89423f, -0.15500161f}, {-298.81567f, -0.39061633f},
                                      {-299.05133f, 0.31622776f},  {-299.12985f, 0.5518451f},
                                      {-299.20837f, 0.78746235f},  {-299.28693f, 1.0230796f}};
    ASSERT_EQ(bar1.points.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE("bar 1, point " + std::to_string(i + 1));
        EXPECT_SAME_FLOAT(bar1.points[i].x, expected[i].x);
        EXPECT_SAME_FLOAT(bar1.points[i].y, expected[i].y);
    }

    // The step to the next bar fits 0.2 + stepScale * halfWidth / amplitude: 0.2 + 2 * 0.99344 /
    // 200 = 0.20993 here, and 0.2 + 2 = 2.2 in the middle, as between bars 300 and 301 below.
    const DrawnBar& bar2 = ray.bars[1];
    EXPECT_SAME_FLOAT(bar2.barPosition, 1.2099345f);
    EXPECT_SAME_FLOAT(bar2.halfWidth, 1.2020001f);
    EXPECT_EQ(bar2.page, 0);
    EXPECT_SAME_FLOAT(bar2.points[3].x, -298.56705f);
    EXPECT_SAME_FLOAT(bar2.points[3].y, -0.4726185f);
    EXPECT_SAME_FLOAT(ray.bars[2].barPosition, 1.4219545f);
    EXPECT_EQ(ray.bars[2].page, 1);

    EXPECT_SAME_FLOAT(ray.bars[299].barPosition, 315.9931f);
    EXPECT_SAME_FLOAT(ray.bars[299].halfWidth, 199.99986f);
    EXPECT_SAME_FLOAT(ray.bars[300].barPosition, 318.1931f);
    EXPECT_SAME_FLOAT(ray.bars[600].barPosition, 632.3165f);
    EXPECT_SAME_FLOAT(ray.bars[600].halfWidth, 0.14472474f);

    // From bar 3 on, bar k goes to page ((k - 3) mod 6) + 1.
    for (std::size_t k = 3; k <= ray.bars.size(); ++k)
        ASSERT_EQ(ray.bars[k - 1].page, static_cast<int>((k - 3) % 6 + 1)) << "bar " << k;

    // drawPage started at 0 and goes round in sixes: 601 mod 6 is 1. The active page is already
    // the one for a bar 602, (602 - 3) mod 6 + 1 = 6.
    EXPECT_SAME_FLOAT(demo.state.drawPage, 1.0f);
    EXPECT_EQ(demo.display.activePage(), 6);
}

TEST_F(WaveRay, TheFourRaysOfTheFigureSet) {
    drawFigureSet(demo);
    struct Row {
        float rayLength, rayHeading;
        std::size_t bars;
        int firstPage;
    };
    // The page cycle runs on from ray to ray. The first ray leaves page 6 active, so the second
    // starts there; after 1202 bars the third is back at page 1, and after 1772 so is the fourth.
    const Row table[4] = {{632.4555f, 0.32175055f, 601, 1},
                          {632.4555f, 2.8198087f, 601, 6},
                          {600.0f, 1.5707797f, 570, 1},
                          {800.0f, 4.712339f, 762, 1}};
    ASSERT_EQ(f.recorder.rays.size(), 4u);
    std::size_t points = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("ray " + std::to_string(i + 1));
        const DrawnRay& ray = f.recorder.rays[static_cast<std::size_t>(i)];
        EXPECT_SAME_FLOAT(ray.rayLength, table[i].rayLength);
        EXPECT_SAME_FLOAT(ray.rayHeading, table[i].rayHeading);
        EXPECT_EQ(ray.bars.size(), table[i].bars);
        EXPECT_EQ(ray.bars.front().page, table[i].firstPage);
        for (const DrawnBar& bar : ray.bars) points += bar.points.size();
    }
    EXPECT_EQ(points, 22552u);
    // One poll per bar: 601 + 601 + 570 + 762.
    EXPECT_EQ(f.platform.polls.size(), 2534u);
    EXPECT_SAME_FLOAT(demo.state.drawPage, 2.0f);
    EXPECT_EQ(demo.display.activePage(), 1);

    // The upward ray is tilted by the program's pi: its first axis point.
    EXPECT_SAME_FLOAT(f.recorder.rays[2].bars[0].points[0].x, 300.00003f);
    // The x above is not 300 because cos(1.5707797) is about 0.0000166. Singles near 300 lie about
    // 0.0000305 apart, so the sum rounds up to the next one.
    EXPECT_SAME_FLOAT(f.recorder.rays[2].bars[0].points[0].y, 201.0f);
}

// Headings run from 0 up towards two pi, built with the program's own pi of about 3.1415593. For
// example, 600 left and 200 up gives pi - atan(1/3) = 2.8198087, and right and down gives 2 * pi -
// pi / 4 = 5.4977207.
TEST_F(WaveRay, HeadingInEveryQuadrantAndOnTheAxes) {
    struct Case {
        const char* name;
        float startX, startY, endX, endY;
        float heading;
    };
    const Case cases[] = {
        {"deltaX 0, upward", 0, 0, 0, 100, 1.5707797f},
        {"deltaX 0, downward", 0, 0, 0, -100, 4.712339f},
        {"deltaX < 0", 900, 0, 300, 200, 2.8198087f},
        {"deltaX > 0, deltaY < 0", 0, 0, 100, -100, 5.4977207f},
        {"deltaY 0, rightward", 0, 0, 100, 0, 0.0f},
        {"deltaY 0, leftward", 100, 0, 0, 0, 3.1415593f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.recorder.rays.clear();
        RaySpec raySpec = firstRay();
        raySpec.startX = c.startX;
        raySpec.startY = c.startY;
        raySpec.endX = c.endX;
        raySpec.endY = c.endY;
        raySpec.stepScale = 1000;  // one bar is enough
        drawRay(raySpec, demo.rayContext());
        ASSERT_EQ(f.recorder.rays.size(), 1u);
        EXPECT_SAME_FLOAT(f.recorder.rays[0].rayHeading, c.heading);
    }
}

// The length is tested after a bar, not before the first one, so even a ray shorter than 1 gets
// its bar at position 1.
TEST_F(WaveRay, BarsStopShortOfTheEndPoint) {
    RaySpec raySpec = firstRay();
    raySpec.endX = -299.5f;  // a ray of length 0.5: still one bar, at position 1
    raySpec.endY = 0;
    EXPECT_EQ(drawRay(raySpec, demo.rayContext()), RayResult::Completed);
    ASSERT_EQ(f.recorder.rays[0].bars.size(), 1u);
    EXPECT_SAME_FLOAT(f.recorder.rays[0].bars[0].barPosition, 1.0f);

    f.recorder.rays.clear();
    drawRay(firstRay(), demo.rayContext());
    for (const DrawnBar& bar : f.recorder.rays[0].bars)
        ASSERT_LT(bar.barPosition, f.recorder.rays[0].rayLength);
}

TEST_F(WaveRay, PointsPerSideCountsLikeAFloatLoop) {
    struct Case {
        float pointsPerSide;
        std::size_t pointsPerBar;
    };
    // The index counts 1, 2, 3 and so on up to pointsPerSide: 4.5 still gives four points a side,
    // 0.5 and negative values give none and raise no error.
    for (const Case c : {Case{4, 8}, Case{4.5f, 8}, Case{6, 12}, Case{0.5f, 0}, Case{-3, 0}}) {
        SCOPED_TRACE("pointsPerSide " + std::to_string(c.pointsPerSide));
        f.recorder.rays.clear();
        f.platform.polls.clear();
        RaySpec raySpec = firstRay();
        raySpec.pointsPerSide = c.pointsPerSide;
        drawRay(raySpec, demo.rayContext());
        const DrawnBar& bar = f.recorder.rays[0].bars[299];
        EXPECT_EQ(bar.points.size(), c.pointsPerBar);
        // The page step and the poll happen after every bar, points or none.
        EXPECT_EQ(f.platform.polls.size(), 601u);
    }
    // 4.5 points per side: the spacing is halfWidth / 4.5.
    f.recorder.rays.clear();
    RaySpec raySpec = firstRay();
    raySpec.pointsPerSide = 4.5f;
    raySpec.startX = 0;
    raySpec.startY = 0;
    raySpec.endX = 1000;
    raySpec.endY = 0;  // heading 0: the first side's offsets run along -y
    drawRay(raySpec, demo.rayContext());
    const DrawnBar& bar = f.recorder.rays[0].bars[0];
    // Point 1 is one spacing out from the axis. The comparison allows a small difference because
    // the direction comes from the program's pi and the coordinate is rounded.
    EXPECT_NEAR(-bar.points[1].y, bar.halfWidth / 4.5f, 1e-6);
}

TEST_F(WaveRay, TwistTurnsOnlyAfterTheFirstBarPastTheMiddle) {
    // A twisted ray: the outermost point of each side bends by the twist, and
    // the bend changes side once the bars pass the middle of the axis.
    RaySpec raySpec = firstRay();
    raySpec.startX = 0;
    raySpec.startY = 0;
    raySpec.endX = 600;
    raySpec.endY = 0;
    raySpec.twist = 0.5f;
    drawRay(raySpec, demo.rayContext());
    const DrawnRay& ray = f.recorder.rays[0];
    const float middle = ray.rayLength / 2;
    // With a twist of 0.5 the outermost point, at 0.75 of the half width, turns by 0.5 * 0.75 =
    // 0.375. It moves by sin(0.375) * 0.75 * cos(0.375), about 0.256 half widths, along the axis;
    // a negative twist gives the same distance backwards.
    auto bendOf = [](const DrawnBar& bar) {
        // heading 0: without twist the outermost first-side point has x equal
        // to the axis point; a positive twist pushes it towards the end point.
        return bar.points[3].x - bar.points[0].x;
    };
    // The search relies on the ray having a bar past its middle, and the checks below need a
    // neighbour on both sides of it.
    std::size_t firstPast = 0;
    while (ray.bars[firstPast].barPosition <= middle) ++firstPast;
    EXPECT_GT(bendOf(ray.bars[firstPast - 1]), 0.0f);
    EXPECT_GT(bendOf(ray.bars[firstPast]), 0.0f) << "the bar past the middle keeps the twist";
    EXPECT_LT(bendOf(ray.bars[firstPast + 1]), 0.0f) << "the next bar has it reversed";
    EXPECT_LT(bendOf(ray.bars.back()), 0.0f);
}

// The points of one bar worked out straight from the formulas, point by point,
// with none of the renderer's shortcuts (directions worked out once per ray,
// bend terms kept from point to point): each stored value rounded to single,
// each sum made in the order written.
std::vector<PlottedPoint> barFromTheFormulas(const RaySpec& raySpec, float pi, float rayHeading,
                                             float barPosition, float halfWidth,
                                             float currentTwist) {
    const Real h = rayHeading, p = pi, t = barPosition;
    std::vector<PlottedPoint> points;
    for (int side = 0; side < 2; ++side) {
        const float pointSpacing = store(Real{halfWidth} / Real{raySpec.pointsPerSide});
        float pointOffset = 0;
        for (float pointIndex = 1; !(pointIndex > raySpec.pointsPerSide);
             pointIndex = store(Real{pointIndex} + 1)) {
            // At the axis point the offset is 0, so angle and bend are 0 too and the twist leaves
            // that point where it is.
            const float twistAngle =
                store(Real{currentTwist} * Real{pointOffset} / Real{halfWidth});
            const float twistOffset = store(sine(twistAngle) * Real{pointOffset});
            const Real r = pointOffset, s = twistOffset, phi = twistAngle;
            const Real sideDirection = side == 0 ? h - p / 2 : p / 2 + h;
            // The second side turns the opposite way, which mirrors the bend about the axis.
            const Real bend = side == 0 ? h + phi : h - phi;
            points.push_back(
                {store(((cosine(h) * t + Real{raySpec.startX}) + cosine(sideDirection) * r) +
                       cosine(bend) * s),
                 store(((sine(h) * t + Real{raySpec.startY}) + sine(sideDirection) * r) +
                       sine(bend) * s)});
            // Added up step by step rather than multiplied out, because the rounding of the
            // running sum is part of the expected bits.
            pointOffset = store(Real{pointOffset} + Real{pointSpacing});
        }
    }
    return points;
}

TEST_F(WaveRay, TwistedBarsBendEachSideTheirOwnWayBitForBit) {
    // A slanted ray, so that both coordinates of the bend count, with a twist
    // large enough to move every point but the axis point.
    RaySpec raySpec = firstRay();
    raySpec.twist = 0.5f;
    drawRay(raySpec, demo.rayContext());
    const DrawnRay& ray = f.recorder.rays[0];
    std::size_t firstPast = 0;
    while (!(Real{ray.rayLength} / 2 < Real{ray.bars[firstPast].barPosition})) ++firstPast;
    struct Checked {
        const char* name;
        std::size_t bar;
        float currentTwist;
    };
    // The twist changes sign after the first bar past the middle has been drawn, so that bar is
    // still worked out with 0.5 and the next one with -0.5.
    for (const Checked& c :
         {Checked{"bar 1", 0, 0.5f}, Checked{"the first bar past the middle", firstPast, 0.5f},
          Checked{"the bar after it", firstPast + 1, -0.5f},
          Checked{"the last bar", ray.bars.size() - 1, -0.5f}}) {
        const DrawnBar& bar = ray.bars[c.bar];
        // Heading, position and half width are taken from the recording, so this comparison covers
        // the arithmetic of the points and not that of the bars.
        const auto expected = barFromTheFormulas(raySpec, demo.state.piValue, ray.rayHeading,
                                                 bar.barPosition, bar.halfWidth, c.currentTwist);
        ASSERT_EQ(bar.points.size(), expected.size()) << c.name;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(std::string(c.name) + ", point " + std::to_string(i + 1));
            EXPECT_SAME_FLOAT(bar.points[i].x, expected[i].x);
            EXPECT_SAME_FLOAT(bar.points[i].y, expected[i].y);
        }
    }
}

TEST_F(WaveRay, EnterAfterABarEndsTheRayAfterItsPageStep) {
    // One entry is used per bar: a letter, Esc and no key at all let the ray go on, and Enter at
    // the fourth poll ends it.
    f.platform.script = {KeyString::ordinary('a'), keys::Esc, KeyString{}, keys::Enter};
    EXPECT_EQ(drawRay(firstRay(), demo.rayContext()), RayResult::Aborted);
    EXPECT_EQ(f.recorder.rays[0].bars.size(), 4u);
    // The fourth bar's page step was made: drawPage moved on four times.
    EXPECT_SAME_FLOAT(demo.state.drawPage, 4.0f);
    EXPECT_EQ(demo.display.activePage(), 3);
}

TEST_F(WaveRay, BrokenSpecsRaiseNumberedErrors) {
    struct Case {
        const char* name;
        RaySpec raySpec;
        ErrorNumber expected;
    };
    RaySpec samePoints = firstRay();
    samePoints.endX = samePoints.startX;
    samePoints.endY = samePoints.startY;
    RaySpec noAmplitude = firstRay();
    noAmplitude.amplitude = 0;
    RaySpec noPoints = firstRay();
    noPoints.pointsPerSide = 0;
    RaySpec huge = firstRay();
    // Both ends fit in a single, but their distance of 6e38 is beyond its largest value, about
    // 3.4e38.
    huge.startX = -3e38f;
    huge.endX = 3e38f;
    for (const Case& c : {Case{"start equals end", samePoints, ErrorNumber::DivisionByZero},
                          Case{"amplitude 0", noAmplitude, ErrorNumber::Overflow},
                          Case{"pointsPerSide 0", noPoints, ErrorNumber::DivisionByZero},
                          Case{"length beyond the single range", huge, ErrorNumber::Overflow}}) {
        SCOPED_TRACE(c.name);
        auto error = errorFrom([&] { drawRay(c.raySpec, demo.rayContext()); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->number, c.expected);
    }
}

}  // namespace
}  // namespace rays::test
