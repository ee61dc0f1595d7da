/*
 * Builds and reads back the byte-level pieces of PNG and APNG data: frame delays, filtered rows,
 * big-endian numbers and checksummed chunks. filterRow and unfilterRow share one prediction, which
 * makes them exact inverses as long as both see the same row above. appendChunk wraps the data it
 * is given, such as the 26 bytes from frameControlData, in a length, a type and a CRC.
 */
#include "png/png_format.h"

#include <zlib.h>

#include <cassert>
#include <cstdlib>

namespace rays {

FrameDelay FrameDelay::fromMilliseconds(std::chrono::milliseconds delay) {
    constexpr long long Most = 65535;
    const long long ms = delay.count() < 0 ? 0 : delay.count();
    if (ms <= Most) return {static_cast<std::uint16_t>(ms), 1000};
    // 70000 ms is past 16 bits, so it becomes 7000 hundredths. 655354 ms still rounds to 65535 of
    // them, while 655355 ms goes on to whole seconds, as 655.
    if ((ms + 5) / 10 <= Most) return {static_cast<std::uint16_t>((ms + 5) / 10), 100};
    const long long seconds = (ms + 500) / 1000;
    return {static_cast<std::uint16_t>(seconds < Most ? seconds : Most), 1};
}

namespace {
// What a filter predicts a byte from the bytes to its left, above it and above to its left.
int prediction(PngFilter filter, int left, int up, int upLeft) {
    switch (filter) {
        case PngFilter::None: return 0;
        case PngFilter::Sub: return left;
        case PngFilter::Up: return up;
        // The sum takes nine bits: halved before it is cut to a byte.
        case PngFilter::Average: return (left + up) / 2;
        case PngFilter::Paeth: return paethPredictor(left, up, upLeft);
    }
    // A value outside the five types predicts 0, so such a row passes unchanged.
    return 0;
}
}  // namespace

void filterRow(PngFilter filter, std::span<const std::uint8_t> row,
               std::span<const std::uint8_t> above, int bytesPerPixel,
               std::span<std::uint8_t> out) {
    assert(row.size() == above.size() && row.size() == out.size());
    const std::size_t bpp = static_cast<std::size_t>(bytesPerPixel);
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0;
        const int up = above[i];
        const int upLeft = i >= bpp ? above[i - bpp] : 0;
        // The difference wraps modulo 256: with Sub, 5 after a left of 10 is stored as 251, and
        // unfilterRow cuts 251 + 10 = 261 back to 5. Left is read from the unfiltered row, so out
        // must not overlap it.
        out[i] = static_cast<std::uint8_t>(row[i] - prediction(filter, left, up, upLeft));
    }
}

void unfilterRow(PngFilter filter, std::span<std::uint8_t> row, std::span<const std::uint8_t> above,
                 int bytesPerPixel) {
    assert(row.size() == above.size());
    if (filter == PngFilter::None) return;
    const std::size_t bpp = static_cast<std::size_t>(bytesPerPixel);
    // Left is the byte already restored, so the row is undone from left to right.
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0;
        // The row above must already be restored, so rows are undone from the top down.
        const int up = above[i];
        const int upLeft = i >= bpp ? above[i - bpp] : 0;
        row[i] = static_cast<std::uint8_t>(row[i] + prediction(filter, left, up, upLeft));
    }
}

std::uint32_t chunkCrc(std::string_view type, std::span<const std::uint8_t> data) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // The running value carries over, so type and data are checksummed as one stretch without
    // being joined.
    crc = crc32(crc, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
    // An empty chunk's data may have no address, and crc32 given none starts over at 0.
    // (A chunk's data is below 2 GiB, within what zlib takes at once.)
    if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    return static_cast<std::uint32_t>(crc);
}

void appendBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.insert(out.end(),
               {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
}

void appendBigEndian16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.insert(out.end(),
               {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
}

std::uint32_t bigEndian32(const std::uint8_t* bytes) {
    // The top byte is widened before its shift: as an int, 0x80 or more would run into the sign
    // bit.
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

std::uint16_t bigEndian16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

void appendChunk(std::vector<std::uint8_t>& out, std::string_view type,
                 std::span<const std::uint8_t> data) {
    assert(type.size() == 4);
    // The length counts the data alone, so an empty chunk takes 12 bytes. The data must not point
    // into out, which may move as it grows.
    appendBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    appendBigEndian32(out, chunkCrc(type, data));
}

std::vector<std::uint8_t> frameControlData(const FrameControl& control) {
    std::vector<std::uint8_t> data;
    // Five 4-byte numbers, two 2-byte ones and two single bytes make the 26, appended in the order
    // fcTL fixes.
    data.reserve(26);
    appendBigEndian32(data, control.sequence);
    appendBigEndian32(data, control.width);
    appendBigEndian32(data, control.height);
    appendBigEndian32(data, control.x);
    appendBigEndian32(data, control.y);
    appendBigEndian16(data, control.delay.numerator);
    appendBigEndian16(data, control.delay.denominator);
    data.push_back(control.dispose);
    data.push_back(control.blend);
    return data;
}

}  // namespace rays
