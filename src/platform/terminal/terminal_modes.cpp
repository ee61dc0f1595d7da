/*
 * Switches the terminal on standard input between its saved modes and raw input, keeping the state
 * in globals that signal handlers can read. The constructor saves the modes and registers the
 * handlers; enterRaw and setScreenSequences then set what a crash, a stop or the destructor
 * undoes. After a stop, the handler takes the terminal back and sets a flag for takeResumed.
 */
#include "platform/terminal/terminal_modes.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/native/end_signals.h"

namespace rays {

namespace {
// Plain globals, so the signal handlers can restore without touching the heap.
struct termios savedModes;
struct termios rawModes;
volatile bool modesSaved = false;
volatile bool modesChanged = false;
const char* volatile enterSequence = "";
const char* volatile leaveSequence = "";
volatile std::sig_atomic_t resumed = 0;

void writeString(const char* bytes) {
    if (bytes && *bytes) {
        const ssize_t ignored = ::write(STDOUT_FILENO, bytes, std::strlen(bytes));
        (void)ignored;
    }
}

void restoreFromAnywhere() {
    writeString(leaveSequence);
    // TCSAFLUSH drops input not yet read, so keys typed in raw mode don't reach whoever reads
    // next.
    if (modesSaved && modesChanged) tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedModes);
}

// A stop from outside: hand the terminal back as it was, stop, and on being
// continued take it again.
extern "C" void stopAndResume(int) {
    // The handler can land between a failed call and its check of errno, so errno is put back at
    // the end.
    const int savedErrno = errno;
    restoreFromAnywhere();
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    // SIGTSTP is blocked while its handler runs; without this the raise would stay pending and the
    // process would run on.
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    std::raise(SIGTSTP);
    // Continued.
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = stopAndResume;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTSTP, &action, nullptr);
    if (modesSaved && modesChanged) tcsetattr(STDIN_FILENO, TCSANOW, &rawModes);
    writeString(enterSequence);
    resumed = 1;
    errno = savedErrno;
}

extern "C" void noteContinued(int) { resumed = 1; }
}  // namespace

TerminalModes::TerminalModes() {
    if (::isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &savedModes) == 0) {
        saved_ = true;
        modesSaved = true;
    }
    installCrashRestorer(restoreFromAnywhere);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = stopAndResume;
    sigaction(SIGTSTP, &action, nullptr);
    action.sa_handler = noteContinued;
    sigaction(SIGCONT, &action, nullptr);
}

TerminalModes::~TerminalModes() { restore(); }

void TerminalModes::enterRaw() {
    if (!saved_ || raw_) return;
    struct termios raw = savedModes;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    // With both at 0 a read returns at once, with 0 bytes when nothing waits.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    // Both globals are set before the switch, so a signal just after it finds modes to restore and
    // to re-enter.
    rawModes = raw;
    modesChanged = true;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) raw_ = true;
}

void TerminalModes::restore() {
    // Runs first, since the lines below clear the leave sequence and the flag it needs.
    restoreFromAnywhere();
    setScreenSequences("", "");
    modesChanged = false;
    raw_ = false;
}

void TerminalModes::setScreenSequences(const char* enter, const char* leave) {
    enterSequence = enter;
    leaveSequence = leave;
}

bool TerminalModes::takeResumed() {
    if (!resumed) return false;
    resumed = 0;
    return true;
}

}  // namespace rays
