#pragma once

#include <termios.h>

#include <string_view>

namespace rays {

// The modes of the terminal on standard input, saved when the program starts
// and put back exactly at every end: the normal one, a signal, a crash, a
// stop. A restore never waits much over a second for a terminal that is slow
// to take the leave sequence, and not at all for one that takes nothing.
class TerminalModes {
public:
    // Saves the modes when standard input is a terminal; registers the
    // restore for crash signals.
    TerminalModes();
    ~TerminalModes();
    TerminalModes(const TerminalModes&) = delete;
    TerminalModes& operator=(const TerminalModes&) = delete;

    // Raw input: no echo, no line editing, no signals from Ctrl+C or Ctrl+Z
    // (they arrive as the bytes 3 and 26), no CR-to-LF translation (Enter is
    // 13), no flow control. Output processing stays on, so text written to
    // the terminal keeps its line breaks.
    void enterRaw();
    void restore();

    // The bytes that put the screen into the picture's state (alternate
    // screen, cursor hidden) and back. Written on every restore, also from
    // signal handlers, which is why they are plain static strings.
    static void setScreenSequences(const char* enter, const char* leave);
    // The part of a frame the terminal has not taken yet, which a restore
    // writes out before the leave sequence. The bytes must stay put until
    // the next call.
    static void setUnsentOutput(std::string_view bytes);
    // Writes the unsent output and the leave sequence, as every restore
    // does, without touching the modes; never waits much over a second.
    static void leave();

private:
    bool saved_ = false;
    bool raw_ = false;
};

}  // namespace rays
