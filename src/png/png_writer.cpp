#include "png/png_writer.h"

#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <unordered_map>

namespace rays {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Deflated image data goes out in chunks of at most this much, so that a frame of any size
// needs one chunk's worth of memory. The README's frames (some 6 KB each) fit one chunk each.
constexpr std::size_t MostChunkData = 64 * 1024;

std::uint32_t colourKey(const Rgb& c) {
    return static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
}

std::string systemReason() { return errno != 0 ? std::strerror(errno) : "the write failed"; }

void checkHeader(const PngHeader& header) {
    if (header.width < 1 || header.height < 1)
        throw std::invalid_argument("a PNG needs at least one pixel");
    if (header.palette.size() > 256)
        throw std::invalid_argument("a PNG palette holds at most 256 colours");
}

int bytesPerPixel(const PngHeader& header) { return header.palette.empty() ? 3 : 1; }

// One frame's rows as the file stores them: `fill(y, out)` writes row y's bytes, one a pixel
// (a palette index) or three (red, green, blue).
using RowFill = std::function<void(int, std::uint8_t*)>;

void checkSize(const PngHeader& header, int width, int height) {
    if (width != header.width || height != header.height)
        throw std::invalid_argument(
            "a frame of " + std::to_string(width) + " x " + std::to_string(height) +
            " in a PNG of " + std::to_string(header.width) + " x " + std::to_string(header.height));
}

RowFill rowsOf(const Page& page, const PngHeader& header) {
    checkSize(header, ScreenWidth, ScreenHeight);
    if (header.palette.empty()) {
        return {[&page](int y, std::uint8_t* out) {
            const std::uint8_t* row = page.data() + static_cast<std::size_t>(y) * ScreenWidth;
            for (int x = 0; x < ScreenWidth; ++x) {
                const Rgb c = paletteColour(row[x]);
                *out++ = c.r, *out++ = c.g, *out++ = c.b;
            }
        }};
    }
    // Colour number -> palette index, found once; -1 where the palette lacks the colour.
    std::array<int, 16> index;
    bool identity = true;
    for (int colour = 0; colour < 16; ++colour) {
        index[colour] = -1;
        for (std::size_t i = 0; i < header.palette.size(); ++i)
            if (colourKey(header.palette[i]) == colourKey(paletteColour(colour))) {
                index[colour] = static_cast<int>(i);
                break;
            }
        identity = identity && index[colour] == colour;
    }
    for (const std::uint8_t colour : page)
        if (colour >= 16 || index[colour] < 0)
            throw std::invalid_argument("a page colour the PNG's palette lacks: " +
                                        std::to_string(colour));
    if (identity) {
        return {[&page](int y, std::uint8_t* out) {
            std::memcpy(out, page.data() + static_cast<std::size_t>(y) * ScreenWidth, ScreenWidth);
        }};
    }
    return {[&page, index](int y, std::uint8_t* out) {
        const std::uint8_t* row = page.data() + static_cast<std::size_t>(y) * ScreenWidth;
        for (int x = 0; x < ScreenWidth; ++x) out[x] = static_cast<std::uint8_t>(index[row[x]]);
    }};
}

RowFill rowsOf(const Picture& picture, const PngHeader& header) {
    checkSize(header, picture.width, picture.height);
    if (picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height)
        throw std::invalid_argument("a picture whose pixels do not fill its size");
    if (header.palette.empty()) {
        return {[&picture](int y, std::uint8_t* out) {
            for (int x = 0; x < picture.width; ++x) {
                const Rgb& c = picture.at(x, y);
                *out++ = c.r, *out++ = c.g, *out++ = c.b;
            }
        }};
    }
    auto index = std::make_shared<std::unordered_map<std::uint32_t, std::uint8_t>>();
    for (std::size_t i = header.palette.size(); i-- > 0;)
        (*index)[colourKey(header.palette[i])] = static_cast<std::uint8_t>(i);
    for (const Rgb& c : picture.pixels)
        if (!index->count(colourKey(c)))
            throw std::invalid_argument("a picture colour the PNG's palette lacks");
    return {[&picture, index](int y, std::uint8_t* out) {
        for (int x = 0; x < picture.width; ++x) out[x] = index->at(colourKey(picture.at(x, y)));
    }};
}

// The sum of a filtered row's bytes taken as signed values: the smaller, the better it
// deflates, as a rule of thumb that holds well for pictures.
std::uint64_t signedSum(std::span<const std::uint8_t> bytes) {
    std::uint64_t sum = 0;
    for (const std::uint8_t b : bytes) sum += b < 128 ? b : 256 - b;
    return sum;
}

class Deflater {
public:
    explicit Deflater(PngCompression compression) {
        // Level 9 with zlib's default window and memory is what compress2(..., 9) does, so
        // the pictures made before the streaming writer keep their bytes.
        const int strategy = compression == PngCompression::Quick ? Z_RLE : Z_DEFAULT_STRATEGY;
        const int result = deflateInit2(&stream_, 9, Z_DEFLATED, 15, 8, strategy);
        if (result == Z_MEM_ERROR) throw std::bad_alloc();
        if (result != Z_OK) throw std::runtime_error("zlib could not start deflating");
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Deflates `input` (all of it when `last`, ending the stream), handing every full
    // MostChunkData of output, and at the end the rest, to `emit`; stops when emit does.
    bool add(std::span<const std::uint8_t> input, bool last,
             const std::function<bool(std::span<const std::uint8_t>)>& emit) {
        stream_.next_in = const_cast<Bytef*>(input.data());
        stream_.avail_in = static_cast<uInt>(input.size());
        for (;;) {
            stream_.next_out = out_.data() + used_;
            stream_.avail_out = static_cast<uInt>(out_.size() - used_);
            const int result = deflate(&stream_, last ? Z_FINISH : Z_NO_FLUSH);
            if (result == Z_STREAM_ERROR) throw std::runtime_error("zlib could not deflate");
            used_ = out_.size() - stream_.avail_out;
            const bool ended = result == Z_STREAM_END;
            if (used_ == out_.size() || (ended && used_ > 0)) {
                if (!emit({out_.data(), used_})) return false;
                used_ = 0;
            }
            if (ended) return true;
            if (!last && stream_.avail_in == 0 && used_ < out_.size()) return true;
        }
    }

private:
    z_stream stream_{};
    std::vector<std::uint8_t> out_ = std::vector<std::uint8_t>(MostChunkData);
    std::size_t used_ = 0;
};

// Deflates a frame's filtered rows, handing the data to `emit` a chunk's worth at a time.
bool deflateFrame(const PngHeader& header, const RowFill& fill,
                  const std::function<bool(std::span<const std::uint8_t>)>& emit) {
    const int bpp = bytesPerPixel(header);
    const std::size_t rowBytes = static_cast<std::size_t>(header.width) * bpp;
    Bytes row(rowBytes), above(rowBytes, 0), stored(rowBytes + 1), candidate(rowBytes);
    Deflater deflater(header.compression);
    for (int y = 0; y < header.height; ++y) {
        fill(y, row.data());
        const std::span<std::uint8_t> storedBytes(stored.data() + 1, rowBytes);
        if (header.filter) {
            stored[0] = static_cast<std::uint8_t>(*header.filter);
            filterRow(*header.filter, row, above, bpp, storedBytes);
        } else {
            std::uint64_t best = UINT64_MAX;
            for (std::uint8_t type = 0; type <= 4; ++type) {
                filterRow(static_cast<PngFilter>(type), row, above, bpp, candidate);
                const std::uint64_t sum = signedSum(candidate);
                if (sum < best) {
                    best = sum;
                    stored[0] = type;
                    std::memcpy(storedBytes.data(), candidate.data(), rowBytes);
                }
            }
        }
        if (!deflater.add(stored, y == header.height - 1, emit)) return false;
        row.swap(above);
    }
    return true;
}

Bytes iendChunk() {
    Bytes out;
    appendChunk(out, "IEND", {});
    return out;
}

Bytes animationControl(std::uint32_t frames, std::uint32_t plays) {
    Bytes data;
    appendBigEndian32(data, frames);
    appendBigEndian32(data, plays);
    return data;
}

struct Animation {
    std::uint32_t frames;
    std::uint32_t plays;
};

// The signature and the chunks before the image data; `countAt` gets the offset of acTL's
// data, where the frame count is.
Bytes headerBytes(const PngHeader& header, std::optional<Animation> animation,
                  std::size_t* countAt = nullptr) {
    Bytes out(PngSignature.begin(), PngSignature.end());
    Bytes ihdr;
    appendBigEndian32(ihdr, static_cast<std::uint32_t>(header.width));
    appendBigEndian32(ihdr, static_cast<std::uint32_t>(header.height));
    ihdr.push_back(8);                               // bits per sample or index
    ihdr.push_back(header.palette.empty() ? 2 : 3);  // RGB or indexed
    ihdr.insert(ihdr.end(), {0, 0, 0});              // deflate, the five filters, no interlace
    appendChunk(out, "IHDR", ihdr);
    if (header.shape == PixelShape::FourThreeScreen) {
        Bytes phys;
        appendBigEndian32(phys, FourThreePixelsAcross);
        appendBigEndian32(phys, FourThreePixelsDown);
        phys.push_back(0);  // a ratio only: no unit
        appendChunk(out, "pHYs", phys);
    }
    if (animation) {
        if (countAt) *countAt = out.size() + 8;
        appendChunk(out, "acTL", animationControl(animation->frames, animation->plays));
    }
    if (!header.palette.empty()) {
        Bytes entries;
        for (const Rgb& c : header.palette) entries.insert(entries.end(), {c.r, c.g, c.b});
        appendChunk(out, "PLTE", entries);
    }
    return out;
}

// Appends one frame: fcTL when animated, then its data as IDAT for the first frame (which is
// also what viewers without animation show) or fdAT after, calling `chunkDone` after each
// chunk; stops when it does.
bool appendFrame(Bytes& out, const PngHeader& header, const RowFill& fill,
                 std::optional<FrameDelay> delay, bool first, std::uint32_t& sequence,
                 const std::function<bool()>& chunkDone) {
    if (delay) {
        FrameControl control;
        control.sequence = sequence++;
        control.width = static_cast<std::uint32_t>(header.width);
        control.height = static_cast<std::uint32_t>(header.height);
        control.delay = *delay;
        // Nothing to dispose of or blend: every frame covers the whole picture.
        appendChunk(out, "fcTL", frameControlData(control));
        if (!chunkDone()) return false;
    }
    Bytes frameData;
    return deflateFrame(header, fill, [&](std::span<const std::uint8_t> data) {
        if (first) {
            appendChunk(out, "IDAT", data);
        } else {
            frameData.clear();
            appendBigEndian32(frameData, sequence++);
            frameData.insert(frameData.end(), data.begin(), data.end());
            appendChunk(out, "fdAT", frameData);
        }
        return chunkDone();
    });
}

Bytes encodeFrames(const PngHeader& header, const std::vector<RowFill>& frames,
                   std::optional<FrameDelay> delay) {
    if (frames.empty()) throw std::invalid_argument("no picture to encode");
    std::optional<Animation> animation;
    if (delay) animation = Animation{static_cast<std::uint32_t>(frames.size()), 0};
    Bytes out = headerBytes(header, animation);
    std::uint32_t sequence = 0;
    for (std::size_t i = 0; i < frames.size(); ++i)
        appendFrame(out, header, frames[i], delay, i == 0, sequence, [] { return true; });
    appendChunk(out, "IEND", {});
    return out;
}

}  // namespace

PngHeader PngHeader::pages(PixelShape shape, PngCompression compression) {
    PngHeader header;
    header.width = ScreenWidth;
    header.height = ScreenHeight;
    for (int colour = 0; colour < 16; ++colour) header.palette.push_back(paletteColour(colour));
    header.shape = shape;
    header.filter = PngFilter::None;
    header.compression = compression;
    return header;
}

PngHeader PngHeader::forPictures(const std::vector<Picture>& pictures) {
    if (pictures.empty()) throw std::invalid_argument("no picture to encode");
    PngHeader header;
    header.width = pictures.front().width;
    header.height = pictures.front().height;
    std::unordered_map<std::uint32_t, std::size_t> seen;
    for (const Picture& picture : pictures) {
        checkSize(header, picture.width, picture.height);
        for (const Rgb& pixel : picture.pixels) {
            if (header.palette.size() > 256) break;
            if (seen.emplace(colourKey(pixel), header.palette.size()).second)
                header.palette.push_back(pixel);
        }
    }
    if (header.palette.size() > 256) {
        header.palette.clear();  // RGB, each row with the filter that suits it
    } else {
        header.filter = PngFilter::None;
    }
    return header;
}

std::vector<std::uint8_t> encodePng(const Page& page, PixelShape shape,
                                    PngCompression compression) {
    const PngHeader header = PngHeader::pages(shape, compression);
    return encodeFrames(header, {rowsOf(page, header)}, std::nullopt);
}

std::vector<std::uint8_t> encodePng(const Picture& picture) {
    const PngHeader header = PngHeader::forPictures({picture});
    checkHeader(header);
    return encodeFrames(header, {rowsOf(picture, header)}, std::nullopt);
}

std::vector<std::uint8_t> encodeAnimatedPng(const std::vector<Picture>& frames, FrameDelay delay) {
    const PngHeader header = PngHeader::forPictures(frames);
    checkHeader(header);
    std::vector<RowFill> rows;
    for (const Picture& frame : frames) rows.push_back(rowsOf(frame, header));
    return encodeFrames(header, rows, delay);
}

std::optional<std::string> writeBytes(std::FILE* file, const std::vector<std::uint8_t>& bytes) {
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0)
        return systemReason();
    return std::nullopt;
}

std::optional<std::string> writeFileBytes(const std::string& path,
                                          const std::vector<std::uint8_t>& bytes) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return "cannot create " + path + ": " + systemReason();
    auto problem = writeBytes(file, bytes);
    errno = 0;
    if (std::fclose(file) != 0 && !problem) problem = systemReason();
    if (problem) return "cannot write " + path + ": " + *problem;
    return std::nullopt;
}

AnimatedPngWriter::AnimatedPngWriter(std::FILE* file, PngHeader header, std::uint32_t plays)
    : file_(file), header_(std::move(header)), plays_(plays) {
    checkHeader(header_);
}

std::optional<std::string> AnimatedPngWriter::addFrame(const Page& page, FrameDelay delay) {
    if (failure_) return failure_;
    return add(rowsOf(page, header_), delay);
}

std::optional<std::string> AnimatedPngWriter::addFrame(const Picture& picture, FrameDelay delay) {
    if (failure_) return failure_;
    return add(rowsOf(picture, header_), delay);
}

std::optional<std::string> AnimatedPngWriter::start() {
    // Unbuffered, before anything else is done with the stream: every write below is a whole
    // chunk or more, and a failed one is then over, with nothing held back.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    errno = 0;
    const long origin = std::ftell(file_);
    if (origin < 0) return systemReason() + " (the frame count needs a file it can go back in)";
    origin_ = static_cast<std::uint64_t>(origin);
    std::size_t countAt = 0;
    const Bytes header = headerBytes(header_, Animation{0, plays_}, &countAt);
    errno = 0;
    if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) return systemReason();
    countAt_ = countAt;
    end_ = header.size();
    started_ = true;
    return std::nullopt;
}

std::optional<std::string> AnimatedPngWriter::add(
    const std::function<void(int, std::uint8_t*)>& fill, FrameDelay delay) {
    if (!started_) {
        if (auto problem = start()) return fail(*problem);
    }
    Bytes out;
    std::uint64_t written = 0;
    std::optional<std::string> problem;
    // The frame goes where the last one's IEND is.
    if ((problem = writeAt(end_, {}))) return fail(*problem);
    const auto writeOut = [&] {
        errno = 0;
        if (std::fwrite(out.data(), 1, out.size(), file_) != out.size()) {
            problem = systemReason();
            return false;
        }
        written += out.size();
        out.clear();
        return true;
    };
    std::uint32_t sequence = sequence_;
    if (!appendFrame(out, header_, fill, delay, frames_ == 0, sequence, writeOut))
        return fail(*problem);
    appendChunk(out, "IEND", {});
    if (!writeOut()) return fail(*problem);
    end_ += written - 12;
    sequence_ = sequence;
    ++frames_;
    Bytes count = animationControl(frames_, plays_);
    appendBigEndian32(count, chunkCrc("acTL", count));
    if ((problem = writeAt(countAt_, count))) return fail(*problem);
    return std::nullopt;
}

std::optional<std::string> AnimatedPngWriter::writeAt(std::uint64_t offset,
                                                      const std::vector<std::uint8_t>& bytes) {
    const std::uint64_t at = origin_ + offset;
    if (at > static_cast<std::uint64_t>(LONG_MAX)) return "the file grew too large to seek in";
    errno = 0;
    if (std::fseek(file_, static_cast<long>(at), SEEK_SET) != 0) return systemReason();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        return systemReason();
    return std::nullopt;
}

std::optional<std::string> AnimatedPngWriter::fail(std::string reason) {
    failure_ = std::move(reason);
    if (frames_ == 0) return failure_;
    // The frames before stay a finished file: IEND after the last whole one (written over
    // bytes already there, so a full disk takes it), its count, and nothing after.
    std::clearerr(file_);
    Bytes count = animationControl(frames_, plays_);
    appendBigEndian32(count, chunkCrc("acTL", count));
    if (writeAt(end_, iendChunk()) || writeAt(countAt_, count)) return failure_;
    std::fflush(file_);
    // Where the rest cannot be cut off either, it lies after IEND, where readers stop.
    [[maybe_unused]] const int cut =
        ftruncate(fileno(file_), static_cast<off_t>(origin_ + end_ + 12));
    return failure_;
}

std::optional<std::string> AnimatedPngWriter::finish() {
    if (failure_) return failure_;
    if (frames_ == 0) return std::string("no frame was added");
    errno = 0;
    if (std::fflush(file_) != 0) return fail(systemReason());
    return std::nullopt;
}

}  // namespace rays
