#pragma once

namespace rays {

using SignalHandler = void (*)(int);

// Installs `handler` for `signal` with an empty mask. Without SA_RESTART in
// `flags` a sleep or a read in progress returns at once when it arrives.
void installSignalHandler(int signal, SignalHandler handler, int flags = 0);

// SIGTERM, SIGHUP and SIGINT from outside end the program in an orderly way:
// the handler only notes the signal, and the platform ends the program at its
// next poll or wait step (at most a few milliseconds later), so the usual end
// sequence restores the window and the terminal.
void installEndSignalHandlers();
bool endSignalReceived();
// The number of the end signal that arrived, 0 while none has.
int endSignal();

// Both callbacks run inside signal handlers and must be async-signal-safe.
using SignalSafeAction = void (*)();

// A crash signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) runs `restore`
// and then dies of the signal as usual, so a crash never leaves the terminal
// in raw mode or on the alternate screen.
void installCrashRestorer(SignalSafeAction restore);

// Job control: a stop from the keyboard or from outside (SIGTSTP) runs
// `leave` to hand the terminal back as it was, stops, and on being continued
// runs `reenter`. A SIGCONT after a SIGSTOP, which no handler sees, is noted
// too. Either way takeResumed() is then true once: the screen may hold
// anything and must be drawn afresh.
void installJobControl(SignalSafeAction leave, SignalSafeAction reenter);
bool takeResumed();

}  // namespace rays
