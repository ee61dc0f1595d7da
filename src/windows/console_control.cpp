#include "windows/console_control.h"

#include <atomic>

namespace rays {

namespace {
std::atomic<bool> endAsked{false};
HANDLE endEvent = nullptr;
HANDLE finishedEvent = nullptr;

// The system ends the process when this returns for a closing console, a
// log-off or a shutdown (and after some seconds whatever it does): those
// wait until the program has closed its window.
BOOL WINAPI onConsoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            endAsked = true;
            SetEvent(endEvent);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            endAsked = true;
            SetEvent(endEvent);
            WaitForSingleObject(finishedEvent, INFINITE);
            return TRUE;
        default: return FALSE;
    }
}
}  // namespace

void installConsoleControl() {
    if (endEvent) return;
    endEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    finishedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

bool consoleEndAsked() { return endAsked; }

HANDLE consoleEndEvent() { return endEvent; }

void consoleProgramFinished() {
    if (finishedEvent) SetEvent(finishedEvent);
}

}  // namespace rays
