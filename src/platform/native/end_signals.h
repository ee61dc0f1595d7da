#pragma once

namespace rays {

// SIGTERM, SIGHUP and SIGINT from outside end the program in an orderly way:
// the handler only notes the signal, and the platform ends the program at its
// next poll or wait step (at most a few milliseconds later), so the usual end
// sequence restores the window and the terminal.
void installEndSignalHandlers();
bool endSignalReceived();

// A crash signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) runs `restore`
// (which must be async-signal-safe) and then dies of the signal as usual, so
// a crash never leaves the terminal in raw mode or on the alternate screen.
using CrashRestorer = void (*)();
void installCrashRestorer(CrashRestorer restore);

}  // namespace rays
