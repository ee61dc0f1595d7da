#include "terminal/terminal_modes.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

#include "posix/signals.h"
#include "posix/write_all.h"

namespace rays {

namespace {
// Plain globals, so the signal handlers can restore without touching the heap.
struct termios savedModes;
struct termios rawModes;
volatile bool modesSaved = false;
volatile bool modesChanged = false;
const char* volatile enterSequence = "";
const char* volatile leaveSequence = "";
const char* volatile unsentBytes = nullptr;
volatile std::size_t unsentLength = 0;

void writeString(const char* bytes) {
    if (bytes && *bytes) writeAll(STDOUT_FILENO, {bytes, std::strlen(bytes)});
}

// The rest of a frame first, so that the leave sequence never lands in the
// middle of one of its sequences or characters. A terminal that takes
// nothing (nobody reads it) has its queued output thrown away instead: the
// frames in it are stale, and the room lets the leave sequence in, to be seen
// whenever the terminal is read again.
void leaveScreen() {
    const char* leave = leaveSequence;
    const std::string_view rest(unsentBytes ? unsentBytes : "", unsentBytes ? unsentLength : 0);
    unsentLength = 0;
    if (!writeAll(STDOUT_FILENO, rest) || !writeAll(STDOUT_FILENO, {leave, std::strlen(leave)})) {
        if (::isatty(STDOUT_FILENO) == 1) {
            tcflush(STDOUT_FILENO, TCOFLUSH);
            writeAll(STDOUT_FILENO, {leave, std::strlen(leave)});
        }
    }
}

void restoreFromAnywhere() {
    leaveScreen();
    if (modesSaved && modesChanged) {
        // Not TCSAFLUSH, which first waits for the output to drain: for ever
        // on a terminal nobody reads. Unread input is dropped all the same.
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
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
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
    // A stop between putting the modes back and forgetting them would, on
    // its return, make the terminal raw again for good.
    const StopsHeldBack held;
    restoreFromAnywhere();
    setScreenSequences("", "");
    modesChanged = false;
    raw_ = false;
}

void TerminalModes::leave() { leaveScreen(); }

void TerminalModes::setUnsentOutput(std::string_view bytes) {
    unsentLength = 0;
    unsentBytes = bytes.data();
    unsentLength = bytes.size();
}

void TerminalModes::setScreenSequences(const char* enter, const char* leave) {
    enterSequence = enter;
    leaveSequence = leave;
}

}  // namespace rays
