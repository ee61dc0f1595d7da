#pragma once

namespace rays {

// How the window shows the picture, as the command line asks.
enum class StartMode { Windowed, FullScreen };
enum class Scaling {
    // The largest 4:3 picture the window holds.
    Fit,
    // Whole multiples of the 320 x 240 frame only, black around them.
    WholeMultiples,
};

// Which window the picture goes into: one of its own, or one that another
// program made and owns (a screensaver's), drawn into as it stands, with its
// keys, title and size left to that program.
enum class HostWindow {
    Own,
    Given,  // the X11 window `hostId`
    Root,   // the screen's root window
};

struct WindowOptions {
    StartMode start = StartMode::Windowed;
    Scaling scaling = Scaling::Fit;
    HostWindow host = HostWindow::Own;
    unsigned long hostId = 0;
};

}  // namespace rays
