#pragma once

#include <cstdint>
#include <string_view>

namespace rays {

// FNV-1a, a small and well-known hash: enough to tell apart source files in
// an error address, or pages and value streams in the tests.
class Fnv1a64 {
public:
    constexpr void add(std::uint8_t byte) { hash_ = (hash_ ^ byte) * 1099511628211ull; }
    constexpr std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 14695981039346656037ull;
};

constexpr std::uint32_t fnv1a32(std::string_view bytes) {
    std::uint32_t hash = 2166136261u;
    for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

}  // namespace rays
