/*
 * Checks where a 4:3 picture goes in a window, either at the largest size that fits or in whole
 * multiples of a 320 x 240 frame, and how large a window to open on a given desktop. Tables of
 * named sizes pin exact results, and a sweep over many sizes checks the rules a fitted rectangle
 * keeps: inside the window, centred, as large as it can be and close to 4:3. The cases share no
 * state; each compares the result of a call with what is expected.
 */
#include "picture/picture_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>

namespace rays {

// Printers so that a failing comparison shows both rectangles in full.
std::ostream& operator<<(std::ostream& out, const PictureRect& r) {
    return out << "{x " << r.x << ", y " << r.y << ", " << r.width << " x " << r.height << "}";
}
// Both printers stay outside the unnamed namespace, because gtest finds them by argument-dependent
// lookup in the namespace of the printed type.
std::ostream& operator<<(std::ostream& out, const WindowSize& s) {
    return out << "{" << s.width << " x " << s.height << "}";
}

namespace {

// The tables fill these fields by position, so a change in their order has to be made in both
// tables of fitted rectangles too.
struct FitCase {
    const char* name;
    int drawableWidth, drawableHeight;
    PictureRect expected;
};

TEST(FitPicture, GivesTheExpectedRectangleForTypicalAndAwkwardWindows) {
    // A side of zero or less gives the all-zero rectangle. Otherwise the full width is tried first
    // and the height limits only when that is too tall. For 320 x 200 the width would need 240
    // rows, so the height decides: 200 * 4 / 3 = 266.67 rounds to 267, and the 53 spare columns
    // put x at 26, with the odd one on the right.
    const FitCase cases[] = {
        {"no window", 0, 0, {0, 0, 0, 0}},
        {"no width", 0, 480, {0, 0, 0, 0}},
        {"no height", 640, 0, {0, 0, 0, 0}},
        {"negative size", -640, -480, {0, 0, 0, 0}},
        {"one pixel", 1, 1, {0, 0, 1, 1}},
        {"three by two", 3, 2, {0, 0, 3, 2}},
        {"smallest exact 4:3", 4, 3, {0, 0, 4, 3}},
        // 3 x 6 / 4 = 4.5: the half rounds up to 5, which still fits a height of 5 ...
        {"half-pixel height rounds up", 6, 5, {0, 0, 6, 5}},
        {"half-pixel height centred", 6, 10, {0, 2, 6, 5}},
        // ... but a height of 4 limits the picture instead: 4 x 4 / 3 = 5.33 gives width 5.
        {"one row less makes the height the limit", 6, 4, {0, 0, 5, 4}},
        {"single frame", 320, 240, {0, 0, 320, 240}},
        {"the page's own size", 320, 200, {26, 0, 267, 200}},
        {"double frame", 640, 480, {0, 0, 640, 480}},
        {"16:10", 640, 400, {53, 0, 533, 400}},
        {"one pixel wider than 4:3", 641, 480, {0, 0, 640, 480}},
        {"one pixel larger both ways", 641, 481, {0, 0, 641, 481}},
        {"SVGA", 800, 600, {0, 0, 800, 600}},
        {"laptop", 1366, 768, {171, 0, 1024, 768}},
        {"full HD", 1920, 1080, {240, 0, 1440, 1080}},
        {"full HD on its side", 1080, 1920, {0, 555, 1080, 810}},
        {"4K", 3840, 2160, {480, 0, 2880, 2160}},
        {"very wide", 5120, 1440, {1600, 0, 1920, 1440}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.name << ": window " << c.drawableWidth << " x " << c.drawableHeight);
        EXPECT_EQ(fitPicture(c.drawableWidth, c.drawableHeight), c.expected);
    }
}

TEST(FitPicture, FillsAnExactFourThreeWindowExactly) {
    for (int multiple = 1; multiple <= 1000; ++multiple) {
        // These sizes need no rounding, so even a one-pixel margin would be an error.
        const int w = 4 * multiple;
        const int h = 3 * multiple;
        ASSERT_EQ(fitPicture(w, h), (PictureRect{0, 0, w, h})) << "window " << w << " x " << h;
    }
}

// Checks the rules every rectangle must keep, so that a failure names the broken rule and
// the window that broke it.
void expectWellFitted(int w, int h) {
    // Both sides must be at least 1: the empty rectangle of an empty window would fail the 4:3 and
    // size rules' purpose of describing a real picture.
    const PictureRect r = fitPicture(w, h);
    // Built only when an assertion fails, since gtest evaluates the streamed text on failure; this
    // keeps the sweep over 160,000 sizes cheap.
    const auto where = [&] {
        return testing::Message() << "window " << w << " x " << h << " gave " << r;
    };
    ASSERT_TRUE(r.x >= 0 && r.y >= 0) << where();
    ASSERT_LE(r.x + r.width, w) << "too wide: " << where();
    ASSERT_LE(r.y + r.height, h) << "too tall: " << where();
    // Compares the left margin with the right one; they may differ by 1 when the spare pixels are
    // odd in number.
    ASSERT_LE(std::abs(r.x - (w - r.x - r.width)), 1) << "not centred across: " << where();
    ASSERT_LE(std::abs(r.y - (h - r.y - r.height)), 1) << "not centred down: " << where();
    // Largest: one side of the picture is the whole of the window ...
    ASSERT_TRUE(r.width == w || r.height == h) << "not as large as it can be: " << where();
    // ... and the other is its exact 4:3 length to within half a pixel.
    if (r.width == w)
        ASSERT_LE(std::fabs(r.height - w * 3.0 / 4.0), 0.5) << "height off 4:3: " << where();
    else
        ASSERT_LE(std::fabs(r.width - h * 4.0 / 3.0), 0.5) << "width off 4:3: " << where();
}

TEST(FitPicture, FitsCentresAndKeepsFourThreeForEverySize) {
    for (int w = 1; w <= 400; ++w)
        for (int h = 1; h <= 400; ++h) {
            expectWellFitted(w, h);
            // An assertion in a helper returns only from the helper, so the sweep has to stop
            // itself, or one broken rule would be reported for size after size.
            if (HasFatalFailure()) return;
        }
    // Extreme shapes and sizes. For 2^30 the products with 3 and 4 pass the range of a 32-bit int,
    // so the arithmetic must be wider.
    const int large[][2] = {{7680, 4320}, {4321, 7679}, {32767, 1}, {1, 32767}, {1 << 30, 1 << 30}};
    for (const auto& size : large) {
        expectWellFitted(size[0], size[1]);
        if (HasFatalFailure()) return;
    }
}

TEST(FitPictureInWholeMultiples, GivesTheLargestWholeFrameCentredOrTheFittedPictureBelowOne) {
    // The multiple is the smaller of the whole frames that fit across and down. 1920 x 1080 has
    // room for 6 across and 4 down, so the picture is 1280 x 960 with margins of 320 and 60. At
    // 320 x 239 not even one frame fits, and the result is that of fitPicture: 239 * 4 / 3 rounds
    // to 319.
    const FitCase cases[] = {
        {"no window", 0, 0, {0, 0, 0, 0}},
        {"negative size", -640, -480, {0, 0, 0, 0}},
        {"one pixel: below one frame, the fitted picture", 1, 1, {0, 0, 1, 1}},
        {"the page's own size is below one frame", 320, 200, {26, 0, 267, 200}},
        {"one row short of a frame", 320, 239, {0, 0, 319, 239}},
        {"exactly one frame", 320, 240, {0, 0, 320, 240}},
        {"one pixel short of two frames", 639, 480, {159, 120, 320, 240}},
        {"exactly two frames", 640, 480, {0, 0, 640, 480}},
        {"SVGA: two frames, the rest black", 800, 600, {80, 60, 640, 480}},
        {"the start window", 960, 720, {0, 0, 960, 720}},
        {"pillarboxed window", 1000, 600, {180, 60, 640, 480}},
        {"odd margins go to the right and bottom", 961, 721, {0, 0, 960, 720}},
        {"laptop", 1366, 768, {203, 24, 960, 720}},
        {"the test screen", 1280, 1024, {0, 32, 1280, 960}},
        {"full HD: 4.5 frames tall, 4 whole", 1920, 1080, {320, 60, 1280, 960}},
        {"full HD on its side: the width limits", 1080, 1920, {60, 600, 960, 720}},
        {"QHD: 6 frames tall, the width has room", 2560, 1440, {320, 0, 1920, 1440}},
        {"4K: 9 frames, as fitPicture gives", 3840, 2160, {480, 0, 2880, 2160}},
        {"very wide", 5120, 1440, {1600, 0, 1920, 1440}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.name << ": window " << c.drawableWidth << " x " << c.drawableHeight);
        EXPECT_EQ(fitPictureInWholeMultiples(c.drawableWidth, c.drawableHeight), c.expected);
    }
}

// Takes a desktop size and the size of the window to open on it; the window's position is not part
// of the result.
struct OpeningCase {
    const char* name;
    int desktopWidth, desktopHeight;
    WindowSize expected;
};

TEST(OpeningWindowSize, IsTheLargestWholeFrameWithinThreeQuartersOfTheDesktop) {
    // Both axes count. On 1366 x 768 three quarters is 1024.5 x 576, room for 3 frames across but
    // 2 down, so 640 x 480. A height of 640 gives exactly 480 and two frames, while 639 gives
    // 479.25 and one. One frame is the minimum, even when it exceeds the desktop or the desktop
    // size is zero.
    const OpeningCase cases[] = {
        {"full HD: 3/4 of 1080 is 810, room for 3 x 240", 1920, 1080, {960, 720}},
        {"4K: 3/4 of 2160 is 1620, room for 6 x 240", 3840, 2160, {1920, 1440}},
        {"QHD", 2560, 1440, {1280, 960}},
        {"SXGA", 1280, 1024, {960, 720}},
        {"laptop", 1366, 768, {640, 480}},
        {"portrait: the width limits", 1080, 1920, {640, 480}},
        {"very wide: the height limits", 5120, 1440, {1280, 960}},
        {"3/4 of the height is exactly two frames", 5000, 640, {640, 480}},
        {"one row short of two frames", 5000, 639, {320, 240}},
        {"SVGA", 800, 600, {320, 240}},
        {"VGA still gets one frame", 640, 480, {320, 240}},
        {"tiny desktop still gets one frame", 100, 100, {320, 240}},
        {"no desktop size known", 0, 0, {320, 240}},
    };
    for (const OpeningCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.name << ": desktop " << c.desktopWidth << " x " << c.desktopHeight);
        EXPECT_EQ(openingWindowSize(c.desktopWidth, c.desktopHeight), c.expected);
    }
}

}  // namespace
}  // namespace rays
