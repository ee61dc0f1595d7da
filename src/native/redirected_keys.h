#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "seam/key_string.h"

namespace rays {

// Keys from redirected standard input: every poll takes the next byte as a
// one-byte key string. A script is read in order whatever its timing, so a
// poll waits for a byte a pipe has not delivered yet (running `idle` while it
// waits); at the end of the input the program ends.
class RedirectedKeys {
public:
    KeyString takeKey(const std::function<void()>& idle, std::chrono::milliseconds idleEvery);

private:
    std::uint8_t buffer_[4096];
    std::size_t next_ = 0, end_ = 0;
};

}  // namespace rays
