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

// The rect moved left and up, by less than a few CSS pixels, to a corner that lies on a
// whole CSS pixel as well as a whole device pixel. Browsers paint a canvas from its place
// in CSS pixels, and some round that to a whole CSS pixel first: at 2 device pixels to one,
// a corner at 169.5 CSS pixels is painted at 170, a device row lower than placed, and every
// page row that is a block of 2 or 3 device rows then shows at the wrong place. At a
// fractional ratio such as 2.625 (21 device pixels to 8 CSS pixels) the corner goes to a
// multiple of 8 CSS pixels; where no multiple up to 64 is whole, the rect stays.
PictureRect alignCanvas(PictureRect rect, double pixelRatio);

}  // namespace rays
