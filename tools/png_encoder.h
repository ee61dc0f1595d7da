#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picture/picture.h"

namespace rays {

// PNG files written byte for byte the same on every run, so that a committed picture can be
// compared with a fresh one. The colours of all frames together form one palette when there
// are 256 or fewer (the demo's pictures have a handful), otherwise pixels are stored as RGB.

// One picture as a plain PNG.
std::vector<std::uint8_t> encodePng(const Picture& picture);

// Frames of one size as an animated PNG that loops for ever, each shown for `frameDelay`.
// Viewers without animation show the first frame. libpng cannot write the animation chunks,
// so the file is put together here from zlib streams.
std::vector<std::uint8_t> encodeAnimatedPng(const std::vector<Picture>& frames,
                                            std::chrono::milliseconds frameDelay);

// Returns an error message, or nothing on success.
std::optional<std::string> writeFile(const std::vector<std::uint8_t>& bytes,
                                     const std::string& path);

}  // namespace rays
