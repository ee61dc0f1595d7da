#include "terminal/terminal_capabilities.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

// Last: term.h defines many lower-case macros (lines, columns, ...).
#include <curses.h>
#include <term.h>

namespace rays {

namespace {

bool hasString(const char* capability) {
    const char* value = tigetstr(capability);
    return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

bool isSet(const char* name) { return std::getenv(name) != nullptr; }

}  // namespace

bool keepsTitleStack(const TitleContext& context) {
    if (context.terminfoXT) return true;
    if (context.term.starts_with("tmux") || context.term == "xterm-kitty") return true;
    // TERM=screen is tmux only where no screen session is around as well:
    // with both, which one runs innermost cannot be told.
    return context.term.starts_with("screen") && context.tmuxSet && !context.stySet;
}

std::optional<TerminalCapabilities> readTerminalCapabilities(std::string& why) {
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        why = "TERM is not set, so the terminal's abilities are unknown";
        return std::nullopt;
    }
    int error = 0;
    if (setupterm(term, STDOUT_FILENO, &error) != OK) {
        // ncurses turns a name too long for any entry away with the error it
        // gives for a missing database; such a name is simply no terminal's.
        const bool unknownName = error == 0 || std::strlen(term) >= NAMESIZE;
        why = unknownName ? std::string("the terminal type TERM=") + term +
                                " is not in the terminfo database"
                          : std::string("no terminfo database to look up TERM=") + term;
        return std::nullopt;
    }
    const bool addressable = hasString("cup");
    const int colours = tigetnum("colors");
    const bool titleStack =
        keepsTitleStack({tigetflag("XT") > 0, term, isSet("TMUX"), isSet("STY")});
    del_curterm(cur_term);
    if (!addressable) {
        why = std::string("the terminal TERM=") + term + " cannot move its cursor";
        return std::nullopt;
    }
    TerminalCapabilities capabilities;
    capabilities.titleStack = titleStack;
    const char* noColour = std::getenv("NO_COLOR");
    if ((noColour != nullptr && *noColour != '\0') || colours < 8) {
        capabilities.colours = TerminalColours::None;
    } else {
        capabilities.colours = colours >= 16 ? TerminalColours::Sixteen : TerminalColours::Eight;
    }
    return capabilities;
}

}  // namespace rays
