// The Wayland guard of a build without libwayland-client: nothing to ask the display with, so
// the window's library meets it on its own.

#include "wayland/wayland_guard.h"

namespace rays {

std::optional<std::string> waylandDisplayProblem(const std::string&, std::chrono::seconds) {
    return std::nullopt;
}

}  // namespace rays
