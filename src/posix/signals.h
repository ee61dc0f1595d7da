#pragma once

namespace rays {

using SignalHandler = void (*)(int);

// Installs `handler` for `signal` with an empty mask. Without SA_RESTART in
// `flags` a sleep or a read in progress returns at once when it arrives.
void installSignalHandler(int signal, SignalHandler handler, int flags = 0);

// Every signal whose default action would end the process (SIGTERM, SIGHUP,
// SIGINT, SIGQUIT, SIGUSR1, SIGALRM, ...) ends the program in an orderly way
// instead: the handler only notes the signal and makes endSignalDescriptor()
// readable, which wakes the platform's wait at once; the platform then ends
// the program, so the usual end sequence restores the window and the
// terminal, and the process exits with 128 + the signal's number. SIGPIPE is
// ignored: a reader that has gone makes a write fail, not the program end.
void installEndSignalHandlers();
bool endSignalReceived();
// The first end signal that arrived; 0 while none has.
int endSignalNumber();
// Readable once an end signal has arrived (never drained); -1 when no pipe
// could be made, in which case a wait must not sleep for long.
int endSignalDescriptor();

// Both callbacks run inside signal handlers and must be async-signal-safe.
using SignalSafeAction = void (*)();

// A crash signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) runs `restore`
// and then dies of the signal as usual, so a crash never leaves the terminal
// in raw mode or on the alternate screen.
void installCrashRestorer(SignalSafeAction restore);
// Runs the restorer installCrashRestorer was given, if any: for the other
// sudden ends, such as a lost display, that leave no time for the usual end
// sequence. Async-signal-safe.
void runCrashRestorer();

// Job control: a stop from the keyboard or from outside (SIGTSTP) runs
// `leave` to hand the terminal back as it was, stops, and on being continued
// runs `reenter`. A SIGCONT after a SIGSTOP, which no handler sees, is noted
// too. Either way takeResumed() is then true once: the screen may hold
// anything and must be drawn afresh.
void installJobControl(SignalSafeAction leave, SignalSafeAction reenter);
bool takeResumed();

// Holds a stop (SIGTSTP) back while what the leave callback reads is being
// changed (a frame part way out, the terminal's modes): a stop that comes
// meanwhile acts as the last hold ends. A frame is written under a hold at
// every refresh, so it costs no system call, where blocking the signal
// would cost two. Holds nest; for the program's main thread only, the one
// that takes the signals.
class StopsHeldBack {
public:
    StopsHeldBack();
    ~StopsHeldBack();
    StopsHeldBack(const StopsHeldBack&) = delete;
    StopsHeldBack& operator=(const StopsHeldBack&) = delete;
};

}  // namespace rays
