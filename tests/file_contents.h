#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace rays::test {

// Everything written to `file` so far, read back from its start.
inline std::vector<std::uint8_t> contentsOf(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[4096];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        bytes.insert(bytes.end(), block, block + got);
    return bytes;
}

}  // namespace rays::test
