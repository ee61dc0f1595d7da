#pragma once

#include "runtime/run_time_error.h"
#include "seam/platform.h"

namespace rays {

namespace ExitStatus {
// Esc, Enter, the end of a key script, the window closed.
inline constexpr int Ended = 0;
// A run-time error was reported: scripts and launchers should see a failure.
inline constexpr int RunTimeError = 1;
}  // namespace ExitStatus

// Runs the whole program on `platform` and returns its exit status: the entry
// until endProgram, or a run-time error's report; then the end sequence, back
// to the character screen.
int runProgram(Platform& platform);

// The report of a run-time error: the message line on the character screen,
// then, when nothing is redirected, "Hit any key to return to system" and a
// wait for one key.
void reportError(Platform& platform, const RunTimeError& error);

}  // namespace rays
