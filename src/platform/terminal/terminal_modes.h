#pragma once

#include <termios.h>

namespace rays {

// The modes of the terminal on standard input, saved when the program starts
// and put back exactly at every end: the normal one, a signal, a crash.
class TerminalModes {
public:
    // Saves the modes when standard input is a terminal; registers the
    // restore for crash signals.
    TerminalModes();
    ~TerminalModes();
    TerminalModes(const TerminalModes&) = delete;
    TerminalModes& operator=(const TerminalModes&) = delete;

    bool isTerminal() const { return saved_; }

    // Raw input: no echo, no line editing, no signals from Ctrl+C or Ctrl+Z
    // (they arrive as the bytes 3 and 26), no CR-to-LF translation (Enter is
    // 13), no flow control. Output processing stays on, so text written to
    // the terminal keeps its line breaks.
    void enterRaw();
    void restore();
    bool isRaw() const { return raw_; }

    // Sets the bytes written to the terminal when restoring (leaving the
    // alternate screen, showing the cursor); kept for the crash path, which
    // may not allocate.
    static void setRestoreSequence(const char* bytes);

private:
    bool saved_ = false;
    bool raw_ = false;
};

}  // namespace rays
