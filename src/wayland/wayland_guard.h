#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace rays {

// What the program asks a Wayland display itself before the window's library (SDL) is let
// near it: SDL 2.26 crashes inside its start-up on a compositor that offers no seat (weston's
// headless back end, say), and waits for ever on one that never answers.
//
// Connects to the display `name` (as WAYLAND_DISPLAY names one; empty for libwayland's
// default), asks for its globals and waits at most `patience` for the answer. Nothing when a
// window could take keys there, else why not. A build without libwayland-client cannot ask,
// and finds nothing wrong (no_wayland_guard.cpp).
std::optional<std::string> waylandDisplayProblem(const std::string& name,
                                                 std::chrono::seconds patience);

}  // namespace rays
