#pragma once

#include <cstddef>
#include <vector>

#include "seam/page.h"

namespace rays {

// A picture in real colours, as the window or an icon shows it: width x height pixels, row by
// row from the top left.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    Rgb& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const Rgb& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

}  // namespace rays
