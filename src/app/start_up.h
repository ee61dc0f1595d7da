#pragma once

#include "app/demo_state.h"

namespace rays {

// Writes "1", sets the program-wide values and sets up the paged display with
// the world window (0, 1)-(600, 400).
void startUp(Demo& demo);

// Draws the four rays in turn through one RaySpec record whose fields carry
// over from ray to ray; stops at once when a ray is cut short by Enter.
void drawFigureSet(Demo& demo);

// The program's entry: start-up, the figure set, then the presentation loop,
// which ends the program itself.
[[noreturn]] void runEntry(Demo& demo);

}  // namespace rays
