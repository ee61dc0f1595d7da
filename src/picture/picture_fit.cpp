#include "picture/picture_fit.h"

#include <algorithm>

#include "seam/page.h"

namespace rays {

namespace {

// The picture's shape: 4 wide by 3 tall.
constexpr long long AspectWidth = 4;
constexpr long long AspectHeight = 3;

// The 4:3 frame that 320 x 200 fills, and so the unit of the opening window.
constexpr int FrameWidth = ScreenWidth;
constexpr int FrameHeight = ScreenWidth * AspectHeight / AspectWidth;

// a / b for positive b, rounded to the nearest integer with halves rounded up, in integers
// so that no window size meets a floating-point edge.
constexpr long long divideRounded(long long a, long long b) { return (2 * a + b) / (2 * b); }

}  // namespace

PictureRect fitPicture(int drawableWidth, int drawableHeight) {
    if (drawableWidth <= 0 || drawableHeight <= 0) return {0, 0, 0, 0};
    const long long w = drawableWidth;
    const long long h = drawableHeight;
    int width;
    int height;
    if (w * AspectHeight <= h * AspectWidth) {
        // The width is the limit. The exact height 3w/4 is at most h, and h is a whole
        // number, so rounding 3w/4 to the nearest whole number cannot pass h.
        width = drawableWidth;
        height = static_cast<int>(divideRounded(w * AspectHeight, AspectWidth));
    } else {
        // The height is the limit; 4h/3 < w, and the same argument keeps the rounded
        // width within w.
        height = drawableHeight;
        width = static_cast<int>(divideRounded(h * AspectWidth, AspectHeight));
    }
    return {(drawableWidth - width) / 2, (drawableHeight - height) / 2, width, height};
}

PictureRect fitPictureInWholeMultiples(int drawableWidth, int drawableHeight) {
    const int multiple = std::min(std::max(drawableWidth, 0) / FrameWidth,
                                  std::max(drawableHeight, 0) / FrameHeight);
    if (multiple == 0) return fitPicture(drawableWidth, drawableHeight);
    const int width = multiple * FrameWidth;
    const int height = multiple * FrameHeight;
    return {(drawableWidth - width) / 2, (drawableHeight - height) / 2, width, height};
}

WindowSize openingWindowSize(int desktopWidth, int desktopHeight) {
    // multiple x 320 <= 3/4 x width, kept in integers: multiple <= 3 x width / (4 x 320).
    const long long byWidth = 3LL * std::max(desktopWidth, 0) / (4LL * FrameWidth);
    const long long byHeight = 3LL * std::max(desktopHeight, 0) / (4LL * FrameHeight);
    const int multiple = static_cast<int>(std::max(1LL, std::min(byWidth, byHeight)));
    return {multiple * FrameWidth, multiple * FrameHeight};
}

}  // namespace rays
