#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The pieces of the PNG and APNG formats that the writer and the reader share: the signature,
// chunks and their checksums, the row filters, the animation's frame control.

namespace rays {

inline constexpr std::array<std::uint8_t, 8> PngSignature = {0x89, 'P',  'N',  'G',
                                                             '\r', '\n', 0x1A, '\n'};

// How the file tells viewers the shape of a pixel (pHYs). The page comes from a 4:3 screen, so
// its pixels were 1.2 times as tall as wide: 6 pixels per unit across and 5 down say so to the
// viewers that honour it, while the image itself stays the page's own 320 x 200 colours.
enum class PixelShape { Unstated, FourThreeScreen };
inline constexpr std::uint32_t FourThreePixelsAcross = 6, FourThreePixelsDown = 5;

// How long an animation frame stays: numerator / denominator seconds, as fcTL holds it (a
// denominator of 0 means hundredths).
struct FrameDelay {
    std::uint16_t numerator = 0;
    std::uint16_t denominator = 1000;

    // In milliseconds while they fit 16 bits (65.535 s), then in hundredths of a second
    // (rounded, to 655.35 s), then in whole seconds (to 65535 s, the longest fcTL can say).
    static FrameDelay fromMilliseconds(std::chrono::milliseconds delay);

    friend bool operator==(const FrameDelay&, const FrameDelay&) = default;
};

// fcTL: where a frame goes on the canvas and how long it stays. Disposal and blending are
// what our frames never need (every frame covers the whole picture) but a file may say.
struct FrameControl {
    std::uint32_t sequence = 0;
    std::uint32_t width = 0, height = 0, x = 0, y = 0;
    FrameDelay delay;
    std::uint8_t dispose = 0;  // 0: leave the frame, 1: clear it, 2: put the old back
    std::uint8_t blend = 0;    // 0: replace, 1: blend over
};

// The five filter types a row can be stored with: each byte as the difference from a
// prediction out of the bytes to its left and above.
enum class PngFilter : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

// Paeth's predictor: whichever of left, up and upper left is nearest left + up - upper left,
// ties going to left, then up.
constexpr std::uint8_t paethPredictor(int left, int up, int upLeft) {
    const int estimate = left + up - upLeft;
    const int toLeft = estimate > left ? estimate - left : left - estimate;
    const int toUp = estimate > up ? estimate - up : up - estimate;
    const int toUpLeft = estimate > upLeft ? estimate - upLeft : upLeft - estimate;
    if (toLeft <= toUp && toLeft <= toUpLeft) return static_cast<std::uint8_t>(left);
    if (toUp <= toUpLeft) return static_cast<std::uint8_t>(up);
    return static_cast<std::uint8_t>(upLeft);
}

// Stores `row` with `filter` into `out` (the same size), given the row above (all zeros for
// the first) and the bytes per pixel, which is how far to the left "left" is.
void filterRow(PngFilter filter, std::span<const std::uint8_t> row,
               std::span<const std::uint8_t> above, int bytesPerPixel, std::span<std::uint8_t> out);

// Undoes filterRow in place: `row` holds the stored bytes and becomes the pixels.
void unfilterRow(PngFilter filter, std::span<std::uint8_t> row, std::span<const std::uint8_t> above,
                 int bytesPerPixel);

// The CRC-32 every chunk ends with: over its type and data, not its length.
std::uint32_t chunkCrc(std::string_view type, std::span<const std::uint8_t> data);

void appendBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value);
void appendBigEndian16(std::vector<std::uint8_t>& out, std::uint16_t value);
std::uint32_t bigEndian32(const std::uint8_t* bytes);
std::uint16_t bigEndian16(const std::uint8_t* bytes);

// Appends a whole chunk: length, type, data, CRC.
void appendChunk(std::vector<std::uint8_t>& out, std::string_view type,
                 std::span<const std::uint8_t> data);

// fcTL's data, 26 bytes.
std::vector<std::uint8_t> frameControlData(const FrameControl& control);

}  // namespace rays
