#include "display/world_window.h"

#include <cmath>
#include <utility>

#include "runtime/numeric.h"

namespace rays {

WorldWindow WorldWindow::fromCorners(float x1, float y1, float x2, float y2) {
    WorldWindow w{x1, y1, x2, y2, 0, 0};
    if (w.x1 > w.x2) std::swap(w.x1, w.x2);
    if (w.y1 > w.y2) std::swap(w.y1, w.y2);
    // Each quotient in extended precision, then held as a double.
    w.scaleX = static_cast<double>(Real{319} / (Real{w.x2} - Real{w.x1}));
    w.scaleY = static_cast<double>(Real{199} / (Real{w.y2} - Real{w.y1}));
    return w;
}

namespace {
std::optional<int> nearestPosition(Real value) {
    // Far-off points are not drawn; the program's own stay within a few
    // hundred pixels of the screen.
    if (!(value > -32768.5 && value < 32767.5)) return std::nullopt;
    return nearestInteger(value);
}
}  // namespace

std::optional<Pixel> mapToPixel(const std::optional<WorldWindow>& window, float x, float y) {
    Real column = x, row = y;
    if (window) {
        // The products must be formed in extended precision: for x = 300 in
        // the window (0, 1)-(600, 400) the extended product lies just below
        // 159.5 and gives column 159, while a double product comes out as
        // exactly 159.5 and would round to 160.
        column = (Real{x} - Real{window->x1}) * Real{window->scaleX};
        row = (Real{window->y2} - Real{y}) * Real{window->scaleY};
    }
    auto px = nearestPosition(column);
    auto py = nearestPosition(row);
    if (!px || !py) return std::nullopt;
    return Pixel{*px, *py};
}

}  // namespace rays
