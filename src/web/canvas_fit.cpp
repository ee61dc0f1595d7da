#include "web/canvas_fit.h"

namespace rays {

PictureRect fitCanvas(int stageWidth, int stageHeight) {
    const PictureRect whole = fitPictureInWholeMultiples(stageWidth, stageHeight);
    // A phone held upright is 1170 device pixels across and the whole multiple 960 of them,
    // a black band down each side; a stage 1284 across takes 1280 and loses nothing.
    if (stageHeight > stageWidth && whole.width * 16 < stageWidth * 15)
        return fitPicture(stageWidth, stageHeight);
    return whole;
}

}  // namespace rays
