#pragma once

#include <chrono>

#include "app/demo_state.h"

namespace rays {

// One countdown step of the frame's busy-wait.
inline constexpr std::chrono::milliseconds CountdownStep{1};

// Shows pages 1 to 6 in turn on the visible page, one per frame, for ever;
// Esc (first poll of a frame) or Enter (second poll) end the program.
[[noreturn]] void runPresentation(Demo& demo);

// The first poll of a frame: Left arrow doubles frameDelay, Right arrow halves
// it (never below 1), Esc ends the program. Then the frame's countdown.
void applySpeedKeys(Demo& demo);

// The number of countdown steps a frame delay gives: the delay rounded up.
// Every single value fits, so a delay beyond 2^24 (where subtracting 1 from a
// single no longer changes it) still counts down exactly.
__extension__ using CountdownSteps = unsigned __int128;
CountdownSteps countdownSteps(float frameDelay);

// Performs `steps` countdown steps one by one, paced by absolute deadlines so
// that oversleeping one step does not lengthen the frame.
void countDown(Platform& platform, CountdownSteps steps);

}  // namespace rays
