#pragma once

namespace rays {

// Thrown by endProgram() and by a platform that has to end the program (the
// input ran out, the window was closed, a signal arrived); unwinds to the top
// level, which runs the end sequence.
struct ProgramEnd {};

}  // namespace rays
