#include "frontend/frame_delay_title.h"

#include <cstdio>
#include <cstdlib>

namespace rays {

std::string frameDelayTitle(float frameDelay) {
    // Fixed notation, in the fewest decimals that read back as the very
    // delay: a doubled delay of 23 * 2^30 steps reads as a number of
    // milliseconds, never as 2.4696062e+10. (Not std::to_chars: not every
    // standard library the program is built with has it for floats.)
    char digits[64] = "?";
    for (int decimals = 0; decimals <= 9; ++decimals) {
        std::snprintf(digits, sizeof digits, "%.*f", decimals, static_cast<double>(frameDelay));
        if (std::strtof(digits, nullptr) == frameDelay) break;
    }
    return std::string("rays \u2014 ") + digits + " ms per frame";
}

}  // namespace rays
