#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string_view>

#include "seam/key_string.h"

namespace rays {

// What standard input is to the program.
enum class StandardInput {
    Console,  // a console: keys typed by a person
    KeyPipe,  // a pipe: every poll reads its next byte
    KeyFile,  // a file: the same, and a file never makes a read wait
    Nothing,  // NUL, no handle, a terminal that is no console: keys come from the window
};

// Decides what the handle is. NUL, which launchers give, is a character
// device but no console: no key script. The terminals of MSYS2 and Cygwin
// (Git Bash's mintty) hand their programs a named pipe where a console would
// be; keys typed there are a person's, not a script, so such a pipe is no key
// script either.
StandardInput classifyStandardInput(HANDLE input);

// True for the name of the pipe an MSYS2 or Cygwin terminal gives its
// programs, e.g. \msys-1888ae32e00d56aa-pty0-from-master.
bool terminalPipeName(std::wstring_view name);

// Keys from redirected standard input: every poll takes the next byte as a
// one-byte key string, in order whatever its timing. A poll waits for a byte
// a pipe has not delivered yet, running `idle` and then `pause` while it
// waits; at the end of the input the program ends (ProgramEnd).
class ScriptKeys {
public:
    ScriptKeys(HANDLE input, StandardInput kind)
        : input_(input), pipe_(kind == StandardInput::KeyPipe) {}

    KeyString takeKey(const std::function<void()>& idle, const std::function<void()>& pause);

private:
    HANDLE input_;
    bool pipe_;
    std::uint8_t buffer_[4096];
    std::size_t next_ = 0, end_ = 0;
};

}  // namespace rays
