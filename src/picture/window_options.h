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

struct WindowOptions {
    StartMode start = StartMode::Windowed;
    Scaling scaling = Scaling::Fit;
};

}  // namespace rays
