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

// When `steps` countdown steps from `start` are over; the clock's last
// moment when they reach beyond it (some centuries away).
Platform::Clock::time_point countdownDeadline(Platform::Clock::time_point start,
                                              CountdownSteps steps);

// Performs `steps` countdown steps as one wait for the deadline of the last,
// so the platform sleeps once per frame instead of waking for every step.
void countDown(Platform& platform, CountdownSteps steps);

}  // namespace rays
