#pragma once

#include <chrono>
#include <string_view>

#include "seam/key_string.h"
#include "seam/page.h"
#include "seam/program_end.h"

namespace rays {

// Everything the program needs from the machine it runs on. The core (display,
// rays, presentation, error reports) talks to nothing else, so it runs the
// same against a window, a terminal or the scripted platform of the tests.
//
// Any call may end the program by throwing ProgramEnd: the platform does so
// when redirected input runs out, the window is closed or a terminating
// signal arrived.
class Platform {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~Platform() = default;

    // The character screen: the terminal (or standard output) the program was
    // started from. `writeText` takes "\n" as the line break.
    virtual void writeText(std::string_view text) = 0;
    virtual void clearText() = 0;

    // Opens the 320 x 200 picture; false when no screen can show it (the
    // platform has already told standard error why).
    virtual bool enterGraphics() = 0;
    // The visible page changed or another page became visible. The platform
    // shows it soon (within one display refresh) without holding the caller:
    // it may keep the reference and read it while it pumps in waitUntil or
    // takeKey, since the display never moves its pages. `stamp` names what
    // the page holds now (see PageStamp).
    virtual void showPage(const Page& visible, PageStamp stamp) = 0;
    // Back to the character screen the program was started from, left blank.
    virtual void leaveGraphics() = 0;

    // The next pending key, taken out of the queue; empty when none is pending.
    // Never waits for the user.
    virtual KeyString takeKey() = 0;

    virtual Clock::time_point now() = 0;
    // Gives the processor back until `deadline`, handling the platform's
    // events (redraws, window closing) meanwhile.
    virtual void waitUntil(Clock::time_point deadline) = 0;

    // True when neither standard input nor standard output is redirected, so
    // an error report may wait for a key.
    virtual bool interactive() = 0;

    // The presentation's frame delay, in countdown steps: once when the
    // animation starts and again whenever a speed key changed it, so the
    // platform can show the speed somewhere that covers none of the picture.
    virtual void frameDelayChanged(float frameDelay) = 0;
};

}  // namespace rays
