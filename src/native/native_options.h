#pragma once

#include <chrono>

namespace rays {

// How the platform of a real machine shows the demo: what the command line
// chose. None of it changes the demo itself.
struct NativeOptions {
    enum class Screen {
        WindowElseTerminal,  // a window when a display can show one, else the terminal
        WindowOnly,          // a window, or no graphics mode at all
        TerminalOnly,        // the terminal, even when a display exists
    };
    enum class StartMode { Windowed, FullScreen };
    enum class Scaling { Fit, WholeMultiples };

    Screen screen = Screen::WindowElseTerminal;
    StartMode startMode = StartMode::Windowed;
    Scaling scaling = Scaling::Fit;
    // A pause after each bar of the drawing, so the bands can be watched as
    // they are built.
    std::chrono::milliseconds drawDelay{0};
};

}  // namespace rays
