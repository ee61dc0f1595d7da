#pragma once

#include <cstdint>

namespace rays {

// Where in the source a call was written: the file and line a run-time error's
// address is made of. Taken as a default argument, SourcePlace::current() is
// the place of the call that left it out, as std::source_location would be;
// it is made from the compiler's builtins because not every standard library
// the program is built with has std::source_location (libstdc++ 12 offers it
// to GCC only, the libc++ of Debian's Emscripten not at all).
struct SourcePlace {
    const char* file = "";
    std::uint_least32_t line = 0;

    static constexpr SourcePlace current(const char* file = __builtin_FILE(),
                                         std::uint_least32_t line = __builtin_LINE()) noexcept {
        return {file, line};
    }
};

}  // namespace rays
