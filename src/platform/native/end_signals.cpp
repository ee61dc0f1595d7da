/*
 * Turns the ending signals into a flag that the program polls, and makes crash signals call one
 * registered restorer before they kill the process.
 */
#include "platform/native/end_signals.h"

#include <csignal>
#include <cstring>
#include <initializer_list>

namespace rays {

namespace {
volatile std::sig_atomic_t endSignal = 0;
CrashRestorer crashRestorer = nullptr;

extern "C" void noteEndSignal(int signal) { endSignal = signal; }

extern "C" void restoreAndDie(int signal) {
    if (crashRestorer) crashRestorer();
    // The default action must be back before the raise. The signal is blocked while its handler
    // runs, so it kills as the handler returns.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
}  // namespace

void installEndSignalHandlers() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = noteEndSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a sleep or a read in progress returns at once.
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);
}

bool endSignalReceived() { return endSignal != 0; }

void installCrashRestorer(CrashRestorer restore) {
    // Set before the handlers, so a crash right after sigaction finds it.
    crashRestorer = restore;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = restoreAndDie;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &action, nullptr);
}

}  // namespace rays
