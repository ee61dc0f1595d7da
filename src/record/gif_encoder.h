#pragma once

#include <cstdint>
#include <vector>

#include "seam/page.h"

namespace rays {

// The pieces of a GIF of pages: the 16 colours of the palette as the one
// global colour table, looping for ever, every frame a whole page.

// "GIF89a", the 320 x 200 screen with the palette, and the loop (the
// NETSCAPE2.0 extension every viewer knows).
std::vector<std::uint8_t> gifHeader();

// One frame: its delay in hundredths (at most 65535) and the page, LZW
// coded. Each frame is left on view until the next covers it.
std::vector<std::uint8_t> gifFrame(const Page& page, int hundredths);

inline constexpr std::uint8_t GifTrailer = 0x3B;
inline constexpr int LongestGifDelay = 65535;

}  // namespace rays
