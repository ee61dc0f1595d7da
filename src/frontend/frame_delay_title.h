#pragma once

#include <string>

namespace rays {

// The title the window and the terminal show during the animation, such as
// "rays — 46 ms per frame" or "rays — 11.5 ms per frame": the frame delay, in
// countdown steps of a millisecond, in the fewest digits that give it exactly.
std::string frameDelayTitle(float frameDelay);

}  // namespace rays
