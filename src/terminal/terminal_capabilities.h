#pragma once

#include <optional>
#include <string>

#include "terminal/terminal_frame_writer.h"

namespace rays {

struct TerminalCapabilities {
    TerminalColours colours = TerminalColours::Sixteen;
    // The title can be set and then put back (xterm's title stack, which
    // terminfo's XT flag stands for).
    bool titleStack = false;
};

// What the terminal on standard output can show, from the terminfo entry of
// TERM: none (with the reason in `why`) when TERM is unset, unknown, or names
// a terminal that cannot place the cursor, such as `dumb`; else its colours:
// all 16 from 16 up, the eight from 8 up, none below, and none whenever
// NO_COLOR is set and not empty.
std::optional<TerminalCapabilities> readTerminalCapabilities(std::string& why);

}  // namespace rays
