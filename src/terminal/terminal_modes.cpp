#include "terminal/terminal_modes.h"

#include <unistd.h>

#include <cstring>

#include "posix/signals.h"

namespace rays {

namespace {
// Plain globals, so the signal handlers can restore without touching the heap.
struct termios savedModes;
struct termios rawModes;
volatile bool modesSaved = false;
volatile bool modesChanged = false;
const char* volatile enterSequence = "";
const char* volatile leaveSequence = "";

void writeString(const char* bytes) {
    if (bytes && *bytes) {
        const ssize_t ignored = ::write(STDOUT_FILENO, bytes, std::strlen(bytes));
        (void)ignored;
    }
}

void restoreFromAnywhere() {
    writeString(leaveSequence);
    // Typed keys are dropped as TCSAFLUSH would, but without its wait for
    // the output to drain, which a stalled terminal would make endless.
    if (modesSaved && modesChanged) {
        tcflush(STDIN_FILENO, TCIFLUSH);
        tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
    }
}

// Continued after a stop: take the terminal again.
void reenterFromAnywhere() {
    if (modesSaved && modesChanged) tcsetattr(STDIN_FILENO, TCSANOW, &rawModes);
    writeString(enterSequence);
}
}  // namespace

TerminalModes::TerminalModes() {
    if (::isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &savedModes) == 0) {
        saved_ = true;
        modesSaved = true;
    }
    installCrashRestorer(restoreFromAnywhere);
    installJobControl(restoreFromAnywhere, reenterFromAnywhere);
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
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    rawModes = raw;
    modesChanged = true;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) raw_ = true;
}

void TerminalModes::restore() {
    restoreFromAnywhere();
    setScreenSequences("", "");
    modesChanged = false;
    raw_ = false;
}

void TerminalModes::setScreenSequences(const char* enter, const char* leave) {
    enterSequence = enter;
    leaveSequence = leave;
}

}  // namespace rays
