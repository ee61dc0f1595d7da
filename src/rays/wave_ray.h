#pragma once

#include "app/demo_state.h"
#include "rays/ray_spec.h"

namespace rays {

// Draws one wave ray bar by bar. After every bar the drawing page moves on
// (pages 1 to 6 in turn), the new drawing page is copied onto the visible page
// 0 and one key is polled; Enter ends the ray with Aborted.
RayResult drawRay(const RaySpec& raySpec, Demo& demo);

}  // namespace rays
