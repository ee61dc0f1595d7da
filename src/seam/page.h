#pragma once

#include <array>
#include <cstdint>

namespace rays {

inline constexpr int ScreenWidth = 320;
inline constexpr int ScreenHeight = 200;

// One display page: 320 x 200 colour numbers (0..15), row by row from the top
// left. Colours are looked up only when a page is shown, so a page copy stays
// one block move of 64,000 bytes.
using Page = std::array<std::uint8_t, ScreenWidth * ScreenHeight>;

// A name for what a page holds, given by the display: pages shown with the
// same stamp hold the same colours. A picture that keeps what it made for a
// page knows the page again by its stamp, without reading its 64,000 bytes.
// No stamp is given twice in a process; a page shown with NoStamp is known
// only by its colours.
using PageStamp = std::uint64_t;
inline constexpr PageStamp NoStamp = 0;

struct Rgb {
    std::uint8_t r, g, b;
};

// The standard 16-colour CGA palette: bit 0 blue, 1 green, 2 red, 3 intensity;
// each set bit gives 170, intensity adds 85, and colour 6 is brown (green 85).
constexpr Rgb paletteColour(int colour) {
    const std::uint8_t hi = (colour & 8) ? 85 : 0;
    Rgb c{static_cast<std::uint8_t>(((colour & 4) ? 170 : 0) + hi),
          static_cast<std::uint8_t>(((colour & 2) ? 170 : 0) + hi),
          static_cast<std::uint8_t>(((colour & 1) ? 170 : 0) + hi)};
    if (colour == 6) c.g = 85;
    return c;
}

}  // namespace rays
