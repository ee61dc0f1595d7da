#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "picture/terminal_graphics.h"
#include "picture/window_options.h"

namespace rays {

// How the platform of a real machine shows the demo: what the command line
// chose. None of it changes the demo itself.
struct NativeOptions {
    enum class Screen {
        WindowElseTerminal,  // a window when a display can show one, else the terminal
        WindowOnly,          // a window, or no graphics mode at all
        TerminalOnly,        // the terminal, even when a display exists
    };

    Screen screen = Screen::WindowElseTerminal;
    WindowOptions window;  // full screen at start, whole multiples only
    // A pause after each bar of the drawing, so the bands can be watched as
    // they are built.
    std::chrono::milliseconds drawDelay{0};
    // How the picture is drawn inside the terminal; when the command line
    // does not say, RAYS_TERMINAL_GRAPHICS does, else the terminal's answers.
    std::optional<TerminalGraphics> terminalGraphics;
    // A recording from the first picture to the end; empty for none.
    std::string recordTo;
    // The demo for ever, round after round; a stir ends it, unless the
    // picture is drawn into another program's window (window.host).
    bool screensaver = false;
};

}  // namespace rays
