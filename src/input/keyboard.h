#pragma once

#include "seam/key_string.h"
#include "seam/platform.h"
#include "seam/program_end.h"

namespace rays {

// Takes at most one key out of the queue of pending keys and never waits.
// When redirected input is exhausted the platform ends the program here.
inline KeyString pollKey(Platform& platform) { return platform.takeKey(); }

// Ends the program at once from wherever it is called: the top level catches
// this, puts the display back into the character mode and exits with status 0.
[[noreturn]] inline void endProgram() { throw ProgramEnd{}; }

}  // namespace rays
