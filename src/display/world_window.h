#pragma once

#include <cstdint>
#include <optional>

namespace rays {

// Maps world coordinates onto pixels. The edges and scales are held in double
// precision; the scales use the pixel span of the screen (319 and 199), so x1
// lands on column 0 and x2 on column 319, y2 on row 0 and y1 on row 199.
struct WorldWindow {
    double x1, y1, x2, y2;
    double scaleX, scaleY;

    // Orders the corners (x1 < x2, y1 < y2); the corners must differ.
    static WorldWindow fromCorners(float x1, float y1, float x2, float y2);
};

struct Pixel {
    int column, row;
};

// The pixel a world point falls on, or none when it lies more than a 16-bit
// position away from the screen. Whether it is on the screen is the caller's
// test.
std::optional<Pixel> mapToPixel(const std::optional<WorldWindow>& window, float x, float y);

}  // namespace rays
