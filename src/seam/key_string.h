#pragma once

#include <cstdint>

#include "seam/scan_codes.h"

namespace rays {

// What one keyboard poll hands the program: no bytes when nothing was pending,
// one byte for an ordinary key (its character code), or two bytes for an
// extended key (0 followed by the PC scan code, e.g. 0, 75 for Left arrow).
class KeyString {
public:
    constexpr KeyString() = default;

    static constexpr KeyString ordinary(std::uint8_t code) { return KeyString(code); }
    static constexpr KeyString extended(std::uint8_t scanCode) { return KeyString(0, scanCode); }

    constexpr std::size_t length() const { return length_; }
    constexpr bool empty() const { return length_ == 0; }
    constexpr std::uint8_t byte(std::size_t index) const { return bytes_[index]; }

    // The substring of length 1 at position `position` (counted from 1);
    // empty when the string is shorter than that.
    constexpr KeyString charAt(std::size_t position) const {
        if (position < 1 || position > length_) return {};
        return ordinary(bytes_[position - 1]);
    }

    friend constexpr bool operator==(const KeyString& a, const KeyString& b) {
        if (a.length_ != b.length_) return false;
        for (std::size_t i = 0; i < a.length_; ++i)
            if (a.bytes_[i] != b.bytes_[i]) return false;
        return true;
    }

private:
    constexpr explicit KeyString(std::uint8_t b0) : bytes_{b0, 0}, length_(1) {}
    constexpr KeyString(std::uint8_t b0, std::uint8_t b1) : bytes_{b0, b1}, length_(2) {}

    std::uint8_t bytes_[2] = {0, 0};
    std::uint8_t length_ = 0;
};

namespace keys {
inline constexpr KeyString Enter = KeyString::ordinary(13);
inline constexpr KeyString Esc = KeyString::ordinary(27);
inline constexpr KeyString Backspace = KeyString::ordinary(8);
inline constexpr KeyString Tab = KeyString::ordinary(9);
inline constexpr KeyString Up = KeyString::extended(scan::Up);
inline constexpr KeyString Left = KeyString::extended(scan::Left);
inline constexpr KeyString Right = KeyString::extended(scan::Right);
inline constexpr KeyString Down = KeyString::extended(scan::Down);
}  // namespace keys

}  // namespace rays
