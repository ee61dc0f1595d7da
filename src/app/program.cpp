#include "app/program.h"

#include <memory>

#include "app/start_up.h"
#include "input/keyboard.h"
#include "seam/program_end.h"

namespace rays {

namespace {
// The pause lets the message be read before the keys typed so far are thrown
// away; it is kept short.
constexpr std::chrono::milliseconds ReportPause{200};
// How often the wait for a key looks at the keyboard.
constexpr std::chrono::milliseconds KeyWaitStep{10};
}  // namespace

void reportError(Platform& platform, const RunTimeError& error) {
    platform.writeText(formatErrorReport(error));
    if (!platform.interactive()) return;
    platform.writeText("\nHit any key to return to system");
    platform.waitUntil(platform.now() + ReportPause);
    // Empty the queue of keys typed so far. A platform may hand over a key
    // typed during a wait only after the next poll, so one empty poll does not
    // prove the queue empty; two in a row do.
    for (int emptyPolls = 0; emptyPolls < 2;)
        emptyPolls = pollKey(platform).empty() ? emptyPolls + 1 : 0;
    while (pollKey(platform).empty()) platform.waitUntil(platform.now() + KeyWaitStep);
    platform.writeText("\n");
}

int runProgram(Platform& platform) {
    // Eight pages are half a megabyte: keep them off the stack.
    auto demo = std::make_unique<Demo>(platform);
    int status = ExitStatus::Ended;
    try {
        try {
            runEntry(*demo);
        } catch (const RunTimeError& error) {
            status = ExitStatus::RunTimeError;
            reportError(platform, error);
        }
    } catch (const ProgramEnd&) {}
    demo->display.returnToCharacterMode();
    return status;
}

}  // namespace rays
