#include "posix/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>

namespace rays {

namespace {
volatile std::sig_atomic_t endSignal = 0;
volatile std::sig_atomic_t resumed = 0;
SignalSafeAction crashRestorer = nullptr;
SignalSafeAction leaveForStop = nullptr;
SignalSafeAction reenterAfterStop = nullptr;
// Written by the main thread only; the stop handler reads the first and
// notes a stop it left for later in the second.
volatile std::sig_atomic_t stopsHeld = 0;
volatile std::sig_atomic_t stopHeldBack = 0;

// The self-pipe: both ends non-blocking, so the handler never blocks and a
// wait only ever polls the read end.
int wakeRead = -1;
int wakeWrite = -1;

extern "C" void noteEndSignal(int signal) {
    if (endSignal == 0) endSignal = signal;
    if (wakeWrite >= 0) {
        const int savedErrno = errno;
        const char byte = 1;
        const ssize_t ignored = ::write(wakeWrite, &byte, 1);  // a full pipe wakes as well
        (void)ignored;
        errno = savedErrno;
    }
}

void openWakePipe() {
    if (wakeRead >= 0) return;
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return;
    wakeRead = ends[0];
    wakeWrite = ends[1];
}

extern "C" void restoreAndDie(int signal) {
    if (crashRestorer) crashRestorer();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

extern "C" void stopAndResume(int) {
    if (stopsHeld > 0) {
        stopHeldBack = 1;
        return;
    }
    stopHeldBack = 0;
    const int savedErrno = errno;
    if (leaveForStop) leaveForStop();
    // Stop for real: the default action, with the signal let through.
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    std::raise(SIGTSTP);
    // Continued.
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    installSignalHandler(SIGTSTP, stopAndResume, SA_RESTART);
    if (reenterAfterStop) reenterAfterStop();
    resumed = 1;
    errno = savedErrno;
}

extern "C" void noteContinued(int) { resumed = 1; }
}  // namespace

void installSignalHandler(int signal, SignalHandler handler, int flags) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal, &action, nullptr);
}

void installEndSignalHandlers() {
    openWakePipe();
    // Without SA_RESTART, a write blocked on a stalled terminal returns too.
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGTRAP, SIGSYS,
                       SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF})
        installSignalHandler(signal, noteEndSignal);
    std::signal(SIGPIPE, SIG_IGN);
}

bool endSignalReceived() { return endSignal != 0; }

int endSignalNumber() { return endSignal; }

int endSignalDescriptor() { return wakeRead; }

void installCrashRestorer(SignalSafeAction restore) {
    crashRestorer = restore;
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        installSignalHandler(signal, restoreAndDie, SA_RESETHAND);
}

void runCrashRestorer() {
    if (crashRestorer) crashRestorer();
}

void installJobControl(SignalSafeAction leave, SignalSafeAction reenter) {
    leaveForStop = leave;
    reenterAfterStop = reenter;
    installSignalHandler(SIGTSTP, stopAndResume, SA_RESTART);
    installSignalHandler(SIGCONT, noteContinued, SA_RESTART);
}

bool takeResumed() {
    if (!resumed) return false;
    resumed = 0;
    return true;
}

StopsHeldBack::StopsHeldBack() {
    stopsHeld = stopsHeld + 1;
    // Nothing the handler reads may be changed before the hold is taken.
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

StopsHeldBack::~StopsHeldBack() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    stopsHeld = stopsHeld - 1;
    // A stop that came now has been carried out, and cleared the note.
    if (stopsHeld == 0 && stopHeldBack) std::raise(SIGTSTP);
}

}  // namespace rays
