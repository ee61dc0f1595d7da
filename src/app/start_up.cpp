#include "app/start_up.h"

#include <bit>
#include <cstdint>

#include "app/presentation.h"
#include "rays/wave_ray.h"

namespace rays {

namespace {
// Not the true pi (3.1415927): the program's angle arithmetic and so its
// picture are built on this value.
constexpr float ProgramPi = 3.1415593f;
static_assert(std::bit_cast<std::uint32_t>(ProgramPi) == 0x40490F4Fu);
}  // namespace

void startUp(Demo& demo) {
    PagedDisplay& display = demo.display;
    display.printLine("1");
    demo.state.frameDelay = 23;
    demo.state.piValue = ProgramPi;
    display.clearScreen();
    display.setScreen(1, 0);
    display.clearScreen();
    display.setForeground(7);
    // y grows upward, from 1 (not 0) at the bottom edge to 400 at the top.
    display.setWorldWindow(0, 1, 600, 400);
    display.clearScreen();
}

void drawFigureSet(Demo& demo) {
    // Only the fields named for each ray are written; the rest keep the
    // values of the ray before, so stepScale and twist are set once.
    RaySpec raySpec;
    raySpec.startX = -300;
    raySpec.startY = 0;
    raySpec.endX = 300;
    raySpec.endY = 200;
    raySpec.stepScale = 2;
    raySpec.amplitude = 200;
    raySpec.pointsPerSide = 4;
    raySpec.twist = 0;
    if (drawRay(raySpec, demo.rayContext()) == RayResult::Aborted) return;

    raySpec.startX = 900;
    raySpec.endX = 300;
    raySpec.startY = 0;
    raySpec.endY = 200;
    if (drawRay(raySpec, demo.rayContext()) == RayResult::Aborted) return;

    raySpec.startX = 300;
    raySpec.endX = 300;
    raySpec.startY = 200;
    raySpec.endY = 800;
    raySpec.amplitude = 150;
    raySpec.pointsPerSide = 6;
    if (drawRay(raySpec, demo.rayContext()) == RayResult::Aborted) return;

    raySpec.startX = 300;
    raySpec.endX = 300;
    raySpec.startY = 200;
    raySpec.endY = -600;
    raySpec.amplitude = 110;
    raySpec.pointsPerSide = 4;
    drawRay(raySpec, demo.rayContext());
}

void runEntry(Demo& demo) {
    startUp(demo);
    drawFigureSet(demo);
    runPresentation(demo);
}

}  // namespace rays
