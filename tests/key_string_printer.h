#pragma once

#include <ostream>

#include "seam/key_string.h"

namespace rays {

// Prints a key string as its bytes, so that a failure shows "{0, 75}" rather than raw bytes.
inline std::ostream& operator<<(std::ostream& out, const KeyString& key) {
    out << "{";
    for (std::size_t i = 0; i < key.length(); ++i) out << (i ? ", " : "") << int(key.byte(i));
    return out << "}";
}

}  // namespace rays
