#pragma once

#include "picture/picture_fit.h"

namespace rays {

// Where the picture goes on the page, in device pixels, for a stage of the given size in
// device pixels, centred.
// - Landscape: the largest whole multiple of 320 x 240 that fits. Every page column is then
//   the same whole number of device pixels wide and every row 1.2 times that, rounded, so
//   the browser's nearest-pixel scaling keeps the points crisp.
// - Portrait (a stage taller than wide, a phone held upright): the whole width, unless a
//   whole multiple of 320 comes within a sixteenth of it. Nearest-pixel scaling still makes
//   each page pixel a block of whole device pixels, as crisp as before, though one column
//   or row may then be a device pixel wider than the next.
// A stage smaller than 320 x 240 gets the largest 4:3 rectangle that fits.
PictureRect fitCanvas(int stageWidth, int stageHeight);

}  // namespace rays
