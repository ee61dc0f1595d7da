#pragma once

#include "display/paged_display.h"
#include "rays/ray_observer.h"
#include "rays/wave_ray.h"
#include "seam/key_string.h"
#include "seam/platform.h"

namespace rays {

// The program-wide values, one record for the whole run.
struct DemoState {
    float piValue = 0;     // 3.1415593 (0x40490F4F), the program's pi
    float frameDelay = 0;  // countdown steps per animation frame
    float drawPage = 0;    // page counter; whole numbers only
    KeyString keyBuffer;   // the first key read in a presentation frame
};

// Everything one run works on: the machine, the display and the values.
struct Demo {
    explicit Demo(Platform& p) : platform(p), display(p) {}

    Platform& platform;
    PagedDisplay display;
    DemoState state;
    RayObserver* rayObserver = nullptr;  // for tests and tools

    // What the renderer may read and write of all this.
    RayContext rayContext() {
        return {display, platform, state.piValue, state.drawPage, rayObserver};
    }
};

}  // namespace rays
