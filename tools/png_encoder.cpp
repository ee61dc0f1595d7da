#include "png_encoder.h"

#include <zlib.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string_view>
#include <tuple>

namespace rays {

namespace {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void put16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void putChunk(Bytes& out, std::string_view type, const Bytes& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    // The checksum covers the type and the data, not the length.
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
    put32(out, static_cast<std::uint32_t>(crc));
}

struct RgbOrder {
    bool operator()(const Rgb& a, const Rgb& b) const {
        return std::tie(a.r, a.g, a.b) < std::tie(b.r, b.g, b.b);
    }
};
using Palette = std::map<Rgb, std::uint8_t, RgbOrder>;

// The colours in the order they first appear, so the palette does not depend on anything but
// the pixels; empty when there are more than 256.
Palette paletteOf(const std::vector<Picture>& frames, std::vector<Rgb>& order) {
    Palette index;
    for (const Picture& frame : frames)
        for (const Rgb& pixel : frame.pixels) {
            if (index.count(pixel)) continue;
            if (order.size() == 256) {
                order.clear();
                return {};
            }
            index.emplace(pixel, static_cast<std::uint8_t>(order.size()));
            order.push_back(pixel);
        }
    return index;
}

// The image data of one frame: every row with filter type 0, then zlib at its best. With a
// palette, filters would only get in the way of the long runs of one index.
Bytes compressedRows(const Picture& picture, const Palette& palette) {
    const bool indexed = !palette.empty();
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * (indexed ? 1 : 3);
    Bytes raw;
    raw.reserve((rowBytes + 1) * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < picture.width; ++x) {
            const Rgb& pixel = picture.at(x, y);
            if (indexed) {
                raw.push_back(palette.at(pixel));
            } else {
                raw.insert(raw.end(), {pixel.r, pixel.g, pixel.b});
            }
        }
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(size);
    if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        throw std::runtime_error("zlib could not compress a picture");
    packed.resize(size);
    return packed;
}

// With a frame delay the frames are an animation, even a single one; without, one still.
Bytes encode(const std::vector<Picture>& frames,
             std::optional<std::chrono::milliseconds> frameDelay) {
    if (frames.empty()) throw std::invalid_argument("no picture to encode");
    const Picture& first = frames.front();
    for (const Picture& frame : frames)
        if (frame.width != first.width || frame.height != first.height)
            throw std::invalid_argument("the frames of an animation differ in size");
    const bool animated = frameDelay.has_value();
    if (!animated && frames.size() != 1) throw std::invalid_argument("a still of many frames");

    std::vector<Rgb> colours;
    const auto palette = paletteOf(frames, colours);

    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put32(header, static_cast<std::uint32_t>(first.width));
    put32(header, static_cast<std::uint32_t>(first.height));
    header.push_back(8);                        // bits per sample or index
    header.push_back(palette.empty() ? 2 : 3);  // RGB or palette
    header.insert(header.end(), {0, 0, 0});     // deflate, adaptive filters, no interlace
    putChunk(out, "IHDR", header);

    if (animated) {
        Bytes control;
        put32(control, static_cast<std::uint32_t>(frames.size()));
        put32(control, 0);  // plays: for ever
        putChunk(out, "acTL", control);
    }
    if (!palette.empty()) {
        Bytes entries;
        for (const Rgb& c : colours) entries.insert(entries.end(), {c.r, c.g, c.b});
        putChunk(out, "PLTE", entries);
    }

    std::uint32_t sequence = 0;  // frame controls and frame data share one count
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (animated) {
            Bytes control;
            put32(control, sequence++);
            put32(control, static_cast<std::uint32_t>(first.width));
            put32(control, static_cast<std::uint32_t>(first.height));
            put32(control, 0);  // x offset
            put32(control, 0);  // y offset
            put16(control, static_cast<std::uint16_t>(frameDelay->count()));
            put16(control, 1000);  // the delay in milliseconds
            control.push_back(0);  // nothing to dispose: the next frame covers it all
            control.push_back(0);  // replace, no blending
            putChunk(out, "fcTL", control);
        }
        Bytes data = compressedRows(frames[i], palette);
        if (i == 0) {
            putChunk(out, "IDAT", data);
        } else {
            Bytes frameData;
            put32(frameData, sequence++);
            frameData.insert(frameData.end(), data.begin(), data.end());
            putChunk(out, "fdAT", frameData);
        }
    }
    putChunk(out, "IEND", {});
    return out;
}

}  // namespace

std::vector<std::uint8_t> encodePng(const Picture& picture) {
    return encode({picture}, std::nullopt);
}

std::vector<std::uint8_t> encodeAnimatedPng(const std::vector<Picture>& frames,
                                            std::chrono::milliseconds frameDelay) {
    if (frameDelay.count() < 0 || frameDelay.count() > 65535)
        throw std::invalid_argument("a frame delay beyond what an animated PNG can hold");
    return encode(frames, frameDelay);
}

std::optional<std::string> writeFile(const std::vector<std::uint8_t>& bytes,
                                     const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return "cannot create " + path;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) return "cannot write " + path;
    return std::nullopt;
}

}  // namespace rays
