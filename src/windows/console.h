#pragma once

#include <windows.h>

#include <string_view>

#include "picture/picture_backend.h"

namespace rays {

// The character screen: standard output, and standard error beside it. Text
// is UTF-8; a console gets it as UTF-16, whatever its code page, and
// redirected output the bytes as they are, "\n" and all.
class Console {
public:
    Console();

    void write(std::string_view text) { writeTo(output_, outputIsConsole_, text); }
    // A console is blanked and its cursor put top left; redirected output
    // never gets anything for it.
    void clear();
    void writeError(std::string_view text) { writeTo(error_, errorIsConsole_, text); }

    bool outputIsConsole() const { return outputIsConsole_; }

private:
    static void writeTo(HANDLE handle, bool console, std::string_view text);

    HANDLE output_, error_;
    bool outputIsConsole_, errorIsConsole_;
};

// Keys typed into the console, for when no window is open to type them
// into (the error report's "Hit any key"): its key records, through the same
// scan codes and characters as the window's keys. Ctrl+C stays the
// console's own, an end asked from outside.
class ConsoleKeys {
public:
    explicit ConsoleKeys(HANDLE input) : input_(input) {}

    // Hands the keys typed since the last call to `keys`; never waits.
    void readInto(KeySink& keys);
    // Signalled while key records wait to be read.
    HANDLE handle() const { return input_; }

private:
    HANDLE input_;
};

}  // namespace rays
