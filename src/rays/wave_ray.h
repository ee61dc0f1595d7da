#pragma once

#include "display/paged_display.h"
#include "rays/ray_observer.h"
#include "rays/ray_spec.h"
#include "seam/platform.h"

namespace rays {

// What the renderer works with besides the ray's own record: the display it
// draws on, the platform it polls keys from, the program's pi (read only) and
// the page counter (read and written, carried from ray to ray).
struct RayContext {
    PagedDisplay& display;
    Platform& platform;
    float piValue;
    float& drawPage;
    RayObserver* observer = nullptr;  // for tests and tools
};

// Draws one wave ray bar by bar. After every bar the drawing page moves on
// (pages 1 to 6 in turn), the new drawing page is copied onto the visible page
// 0 and one key is polled; Enter ends the ray with Aborted.
RayResult drawRay(const RaySpec& raySpec, const RayContext& context);

}  // namespace rays
