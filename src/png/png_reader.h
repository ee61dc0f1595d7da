#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "png/png_format.h"

// A small PNG and APNG reader on zlib: 8-bit RGB, RGBA and indexed images, not interlaced,
// rows with any of the five filters. That is what this program writes and what the tests
// read (libpng wrote the golden pages as RGB with filters of its choosing).

namespace rays {

struct PngChunk {
    std::string type;
    std::span<const std::uint8_t> data;  // into the bytes the chunks were read from
};

// The chunks from the signature to IEND, every checksum checked; bytes after IEND are
// ignored, as readers do. Nothing on a broken file, with the reason in `error`.
std::optional<std::vector<PngChunk>> readPngChunks(std::span<const std::uint8_t> bytes,
                                                   std::string* error = nullptr);

struct PngFrame {
    // fcTL of an animation frame; none for a still, or for an animation's default image
    // that is not one of its frames.
    std::optional<FrameControl> control;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // four bytes a pixel, row by row; 255 without alpha

    // The frame without its alpha.
    Picture picture() const;
};

struct PngImage {
    int width = 0;
    int height = 0;
    int colourType = 0;                                         // 2 RGB, 3 indexed, 6 RGBA
    std::optional<std::array<std::uint32_t, 2>> pixelsPerUnit;  // pHYs: across, down
    std::optional<std::array<std::uint32_t, 2>> animation;      // acTL: frames, plays
    // The image of IDAT first, then each fdAT frame, in the file's order.
    std::vector<PngFrame> frames;
};

// Decodes a whole file; checks the chunks' order, the animation's sequence numbers and that
// the image data is exactly as long as the rows. Nothing on error, with the reason.
std::optional<PngImage> decodePng(std::span<const std::uint8_t> bytes,
                                  std::string* error = nullptr);
std::optional<PngImage> readPngFile(const std::string& path, std::string* error = nullptr);

}  // namespace rays
