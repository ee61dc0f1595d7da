#pragma once

#include <cstdint>

#include "seam/page.h"

namespace rays::test {

// A page of colours that follow no pattern, the same for the same `state`
// (a linear congruential generator): a worst case for deflate and for rows
// that stay the same.
inline Page randomPage(std::uint32_t state) {
    Page page{};
    for (std::uint8_t& pixel : page) {
        state = state * 1664525u + 1013904223u;
        pixel = static_cast<std::uint8_t>(state >> 28);
    }
    return page;
}

}  // namespace rays::test
