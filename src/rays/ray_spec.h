#pragma once

namespace rays {

// One wave ray: a band of bars laid across the axis from the start point to
// the end point. The start and end points must differ and amplitude and
// pointsPerSide must not be 0 (the renderer divides by all three).
struct RaySpec {
    float startX = 0, startY = 0;  // world units
    float endX = 0, endY = 0;
    float amplitude = 0;      // half-width of the bars in the middle of the axis
    float pointsPerSide = 0;  // points on each side of the axis per bar
    float twist = 0;          // bend of the bars, radians; reversed past the middle
    float stepScale = 0;      // scale of the advance from one bar to the next
};

enum class RayResult { Completed, Aborted };

}  // namespace rays
