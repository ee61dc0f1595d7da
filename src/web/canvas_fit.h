#pragma once

#include "picture/picture_fit.h"

namespace rays {

// Where the picture goes on the page, in device pixels, for a stage of the given size in
// device pixels. The largest whole multiple of 320 x 240 that fits, centred: every page
// column is then the same whole number of device pixels wide and every row 1.2 times that,
// rounded, so the browser's nearest-pixel scaling keeps the points crisp. A stage smaller
// than 320 x 240 gets the largest 4:3 rectangle that fits instead.
PictureRect fitCanvas(int stageWidth, int stageHeight);

}  // namespace rays
