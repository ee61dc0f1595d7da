// Which terminals get the frame-delay title: only those that keep a stack of
// titles, so that their own comes back at the end.

#include "terminal/terminal_capabilities.h"

#include <gtest/gtest.h>

namespace rays::test {
namespace {

// One row of the table: name is printed only on failure, stack is the answer keepsTitleStack must
// give for context.
struct TitleCase {
    const char* name;
    TitleContext context;
    bool stack;
};

// A context reads in order: terminfo has XT, the TERM name, a tmux session is around, a GNU screen
// session is around. The entries whose TERM begins with screen show why the name alone cannot
// decide: with only tmux around the answer is yes, with GNU screen around it is no, even when TMUX
// is inherited.
const TitleCase TitleCases[] = {
    {"xterm: terminfo's XT", {true, "xterm-256color", false, false}, true},
    {"xterm inside tmux: XT", {true, "xterm-256color", true, false}, true},
    {"tmux's own entry, without XT", {false, "tmux-256color", true, false}, true},
    {"tmux's entry, TMUX not passed on (sudo, ssh)", {false, "tmux", false, false}, true},
    {"tmux with an older configuration: TERM=screen",
     {false, "screen-256color", true, false},
     true},
    {"kitty, whose entry lacks XT", {false, "xterm-kitty", false, false}, true},
    {"GNU screen: keeps what OSC 2 sets", {false, "screen", false, true}, false},
    {"GNU screen inside tmux: TMUX comes down to it", {false, "screen", true, true}, false},
    {"screen entry with neither session around", {false, "screen", false, false}, false},
    {"rxvt-unicode: a status line (tsl, fsl) but no stack",
     {false, "rxvt-unicode", false, false},
     false},
    {"linux console", {false, "linux", false, false}, false},
};

TEST(TerminalTitle, ShownOnlyWhereTheTerminalKeepsATitleStack) {
    for (const TitleCase& c : TitleCases) {
        EXPECT_EQ(keepsTitleStack(c.context), c.stack) << c.name;
    }
}

}  // namespace
}  // namespace rays::test
