#include "native/frame_delay_title.h"

#include <charconv>
#include <system_error>

namespace rays {

std::string frameDelayTitle(float frameDelay) {
    // Fixed notation: a doubled delay of 23 * 2^30 steps reads as a number of
    // milliseconds, never as 2.4696062e+10.
    char digits[64];
    const auto [end, error] =
        std::to_chars(digits, digits + sizeof digits, frameDelay, std::chars_format::fixed);
    const std::string delay = error == std::errc{} ? std::string(digits, end) : "?";
    return "rays \u2014 " + delay + " ms per frame";
}

}  // namespace rays
