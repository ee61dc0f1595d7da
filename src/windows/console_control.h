#pragma once

#include <windows.h>

namespace rays {

// Ctrl+C and Ctrl+Break in the console, its closing, and the user logging off
// or the system shutting down all ask the program to end from outside the
// demo, as a signal does on Linux. The handler (on a thread of the system's)
// only notes it and signals an event that wakes the program's wait, which
// then ends the program in order: the window closed, the console blanked.
void installConsoleControl();
// True once an end was asked.
bool consoleEndAsked();
// Signalled once an end was asked, for the program's wait.
HANDLE consoleEndEvent();
// The program has ended in order: a handler holding the process for a closing
// console may let it go.
void consoleProgramFinished();

// The exit status of a console program ended by Ctrl+C, Ctrl+Break or its
// console's closing: STATUS_CONTROL_C_EXIT, which cmd.exe shows as
// -1073741510 and PowerShell as 3221225786, as for any console program the
// system's default handler ends.
inline constexpr int ConsoleEndStatus = static_cast<int>(0xC000013AL);

}  // namespace rays
