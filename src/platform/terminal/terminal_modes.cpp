#include "platform/terminal/terminal_modes.h"

#include <unistd.h>

#include <cstring>

#include "platform/native/end_signals.h"

namespace rays {

namespace {
// Plain globals, so the crash handler can restore without touching the heap.
struct termios savedModes;
volatile bool modesSaved = false;
volatile bool modesChanged = false;
const char* volatile restoreSequence = "";

void restoreFromAnywhere() {
    const char* bytes = restoreSequence;
    if (bytes && *bytes) {
        const ssize_t ignored = ::write(STDOUT_FILENO, bytes, std::strlen(bytes));
        (void)ignored;
    }
    if (modesSaved && modesChanged) tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedModes);
}
}  // namespace

TerminalModes::TerminalModes() {
    if (::isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &savedModes) == 0) {
        saved_ = true;
        modesSaved = true;
    }
    installCrashRestorer(restoreFromAnywhere);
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
    modesChanged = true;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) raw_ = true;
}

void TerminalModes::restore() {
    restoreFromAnywhere();
    setRestoreSequence("");
    modesChanged = false;
    raw_ = false;
}

void TerminalModes::setRestoreSequence(const char* bytes) { restoreSequence = bytes; }

}  // namespace rays
