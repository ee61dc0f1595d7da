#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "terminal/terminal_frame_writer.h"

namespace rays {

struct TerminalCapabilities {
    TerminalColours colours = TerminalColours::Sixteen;
    // The title can be set and then put back (xterm's title stack, which
    // terminfo's XT flag stands for).
    bool titleStack = false;
};

// Where the demo runs, as far as the title is concerned.
struct TitleContext {
    bool terminfoXT = false;  // the entry of TERM has XT
    std::string_view term;    // TERM
    bool tmuxSet = false;     // TMUX is set: a tmux server is around
    bool stySet = false;      // STY is set: a GNU screen session is around
};

// Whether the terminal keeps a stack of titles, so that one set with OSC 2
// can be put back at the end: terminfo's XT says so for xterm and its kin.
// tmux and kitty keep one too though their entries lack XT; tmux has it per
// pane, whatever TERM its panes are given (tmux-256color, or screen with an
// older configuration). GNU screen has none: what OSC 2 sets there stays the
// window's, so it gets no title, and neither does a terminal whose entry only
// tells how to write a status line (tsl, fsl), for nothing can put back the
// title that was there before.
bool keepsTitleStack(const TitleContext& context);

// What the terminal on standard output can show, from the terminfo entry of
// TERM: none (with the reason in `why`) when TERM is unset, unknown, or names
// a terminal that cannot place the cursor, such as `dumb`; else its colours:
// all 16 from 16 up, the eight from 8 up, none below, and none whenever
// NO_COLOR is set and not empty.
std::optional<TerminalCapabilities> readTerminalCapabilities(std::string& why);

}  // namespace rays
