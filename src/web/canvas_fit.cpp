#include "web/canvas_fit.h"

#include <cmath>

namespace rays {

namespace {

// The fewest device pixels that are also a whole number of CSS pixels, or 1 where no
// number of CSS pixels up to 64 makes a whole number of device pixels.
int wholeStep(double pixelRatio) {
    if (!(pixelRatio > 0)) return 1;
    for (int css = 1; css <= 64; ++css) {
        const double device = css * pixelRatio;
        if (std::abs(device - std::round(device)) < 1e-6)
            return static_cast<int>(std::round(device));
    }
    return 1;
}

}  // namespace

PictureRect alignCanvas(PictureRect rect, double pixelRatio) {
    const int step = wholeStep(pixelRatio);
    rect.x -= rect.x % step;
    rect.y -= rect.y % step;
    return rect;
}

PictureRect fitCanvas(int stageWidth, int stageHeight) {
    const PictureRect whole = fitPictureInWholeMultiples(stageWidth, stageHeight);
    // A phone held upright is 1170 device pixels across and the whole multiple 960 of them,
    // a black band down each side; a stage 1284 across takes 1280 and loses nothing.
    if (stageHeight > stageWidth && whole.width * 16 < stageWidth * 15)
        return fitPicture(stageWidth, stageHeight);
    return whole;
}

}  // namespace rays
