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
    RaySpec spec;
    spec.startX = -300;
    spec.startY = 0;
    spec.endX = 300;
    spec.endY = 200;
    spec.stepScale = 2;
    spec.amplitude = 200;
    spec.pointsPerSide = 4;
    spec.twist = 0;
    if (drawRay(spec, demo) == RayResult::Aborted) return;

    spec.startX = 900;
    spec.endX = 300;
    spec.startY = 0;
    spec.endY = 200;
    if (drawRay(spec, demo) == RayResult::Aborted) return;

    spec.startX = 300;
    spec.endX = 300;
    spec.startY = 200;
    spec.endY = 800;
    spec.amplitude = 150;
    spec.pointsPerSide = 6;
    if (drawRay(spec, demo) == RayResult::Aborted) return;

    spec.startX = 300;
    spec.endX = 300;
    spec.startY = 200;
    spec.endY = -600;
    spec.amplitude = 110;
    spec.pointsPerSide = 4;
    drawRay(spec, demo);
}

void runEntry(Demo& demo) {
    startUp(demo);
    drawFigureSet(demo);
    runPresentation(demo);
}

}  // namespace rays
