#pragma once

namespace rays {

// Opens /dev/null on each of standard input, output and error that is closed,
// so that no file the program opens later (the X connection, the terminal)
// takes their numbers and is read as keys or written as text. Call it first.
void openClosedStandardStreams();

// What standard input is to the program.
enum class StandardInput {
    Terminal,   // keys typed by a person
    KeyScript,  // a pipe, FIFO or file: every poll reads its next byte
    Nothing,    // a device that is no terminal, with no terminal to fall back on
};

// Decides what standard input is. /dev/null, which desktop launchers, nohup
// and IDEs give, is a device but no terminal: it is no key script, so the
// controlling terminal, when there is one, is put in its place, and keys come
// from the window or from that terminal. Call it before anything reads or
// saves the modes of standard input.
StandardInput takeStandardInput();

// True when standard error is the very terminal standard output is: a line
// written there lands in whatever is drawn on that terminal.
bool standardErrorIsOutputTerminal();

}  // namespace rays
