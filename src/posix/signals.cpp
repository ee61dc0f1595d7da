#include "posix/signals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>

namespace rays {

namespace {
volatile std::sig_atomic_t endSignalNumber = 0;
volatile std::sig_atomic_t resumed = 0;
SignalSafeAction crashRestorer = nullptr;
SignalSafeAction leaveForStop = nullptr;
SignalSafeAction reenterAfterStop = nullptr;

extern "C" void noteEndSignal(int signal) { endSignalNumber = signal; }

extern "C" void restoreAndDie(int signal) {
    if (crashRestorer) crashRestorer();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

extern "C" void stopAndResume(int) {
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
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) installSignalHandler(signal, noteEndSignal);
}

bool endSignalReceived() { return endSignalNumber != 0; }

int endSignal() { return endSignalNumber; }

void installCrashRestorer(SignalSafeAction restore) {
    crashRestorer = restore;
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        installSignalHandler(signal, restoreAndDie, SA_RESETHAND);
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

}  // namespace rays
