#pragma once

#include <string>

#include "terminal/pixel_picture.h"

namespace rays {

// Appends the picture as one sixel image (DCS ... ST), `padLeft` black
// columns and `padTop` black rows before it, so that an image that starts at
// a cell's corner puts the picture at any pixel.
//
// Every pixel is painted, black included (P2 = 1 leaves the terminal's own
// background alone, and some terminals' own is not black). Each band of six
// rows starts with its most common colour painted over the whole band in one
// run; only the other colours follow, each pass painting its own pixels over
// it, runs of like sixels as "!n" and the empty end of a pass left out. The
// colour registers are set, in percent (the protocol's only unit, so 0x55
// and 0xAA land within 1 of 255), for the colours the picture uses.
void appendSixel(const ScaledPicture& picture, int padLeft, int padTop, std::string& out);

}  // namespace rays
