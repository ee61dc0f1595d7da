/*
 * Decodes PNG and APNG bytes into RGBA frames in stages. readPngChunks checks the framing and
 * checksums up to IEND and returns views of the chunks; decodePng walks them in file order,
 * gathering the palette, the animation's numbers and each frame's deflated pieces. Only when that
 * walk has accepted the order does decodeFrame inflate, unfilter and expand the frames one by one.
 * The views point into the caller's bytes, which must stay alive and unchanged until decoding
 * ends; the finished image owns its pixels. The first problem found ends the work and comes back
 * as text.
 */
#include "png/png_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace rays {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Far beyond any picture read here, and a bound on what a broken header can make us allocate.
constexpr std::uint64_t MostPixels = std::uint64_t{1} << 26;

// The caller names T, since the arguments do not tell it. With a null `error` the message is
// dropped and only the empty result remains.
template <class T>
std::optional<T> failure(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return std::nullopt;
}

// PNG marks a chunk that a decoder must understand by an upper-case first letter: an unknown
// "tEXt" may be skipped, an unknown "ABCD" may not. readPngChunks admits only four-letter types,
// so type[0] exists.
bool isCritical(const std::string& type) { return type[0] >= 'A' && type[0] <= 'Z'; }

// One frame's image data: where it goes and the deflated pieces of its stream.
struct FrameData {
    std::optional<FrameControl> control;
    // The frame's own size, which for an fdAT frame may be smaller than the picture's.
    std::uint32_t width = 0, height = 0;
    // In file order. A stream may be cut at any byte, so a piece need not make sense without those
    // before it.
    std::vector<std::span<const std::uint8_t>> pieces;
};

// Holds the zlib state for one frame. inflateExactly does not reset the stream, so each frame
// needs a new Inflater. Copying is off because two copies would free the same state.
class Inflater {
public:
    Inflater() { ok_ = inflateInit(&stream_) == Z_OK; }
    ~Inflater() { inflateEnd(&stream_); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates the pieces into exactly `out`: a stream longer or shorter is an error.
    std::optional<std::string> inflateExactly(
        const std::vector<std::span<const std::uint8_t>>& pieces, Bytes& out) {
        if (!ok_) return "zlib could not start inflating";
        stream_.next_out = out.data();
        // The cast loses nothing: a frame lies within MostPixels, so four bytes a pixel and a
        // filter byte a row come to at most 2^28 + 2^26 = 335,544,320 bytes.
        stream_.avail_out = static_cast<uInt>(out.size());
        bool ended = false;
        for (const auto& piece : pieces) {
            // Empty pieces may follow the end of the stream; a single further byte may not.
            if (ended && !piece.empty()) return "image data after the end of its stream";
            stream_.next_in = const_cast<Bytef*>(piece.data());
            stream_.avail_in = static_cast<uInt>(piece.size());
            // Input can be left when the output is already full. The next call then either takes
            // the stream's end and checksum, which need no room, or gets nowhere and returns
            // Z_BUF_ERROR.
            while (stream_.avail_in > 0) {
                const int result = inflate(&stream_, Z_NO_FLUSH);
                if (result == Z_STREAM_END) {
                    ended = true;
                    if (stream_.avail_in > 0) return "image data after the end of its stream";
                    break;
                }
                if (result == Z_BUF_ERROR && stream_.avail_out == 0)
                    return "more image data than its rows hold";
                // zlib does not set a message for each result: a stream that asks for a preset
                // dictionary gives "zlib says 2".
                if (result != Z_OK)
                    return std::string("broken image data: ") +
                           (stream_.msg ? stream_.msg : "zlib says " + std::to_string(result));
            }
        }
        const bool full = stream_.avail_out == 0;
        if (!ended && full) {
            // The rows are full and the input taken: one more byte out tells a stream with
            // more pixels from one that merely has its end still to come.
            std::uint8_t spare = 0;
            stream_.next_out = &spare;
            stream_.avail_out = 1;
            const int result = inflate(&stream_, Z_NO_FLUSH);
            if (stream_.avail_out == 0) return "more image data than its rows hold";
            // With no input left, this call can only finish from what zlib already took in. If it
            // cannot, `ended` stays false and the data counts as cut off.
            ended = result == Z_STREAM_END;
        }
        // Tested before `full`, to tell a stream that was cut off from one that ended properly but
        // held too few rows.
        if (!ended) return "the image data ends early";
        if (!full) return "the image data ends before its last row";
        return std::nullopt;
    }

private:
    // Zeroed, as inflateInit needs: null allocator pointers make zlib use its own, and after a
    // failed start inflateEnd finds no state to free.
    z_stream stream_{};
    bool ok_ = false;
};

// Inflates the whole frame first, then goes down the rows, undoing each filter and writing RGBA.
// On an error `frame` may be partly filled; decodePng then discards it.
std::optional<std::string> decodeFrame(const FrameData& data, int colourType,
                                       const std::vector<Rgb>& palette, PngFrame& frame) {
    // Bytes a pixel in the stored rows, 1 for a palette index. The filters use the same number as
    // their distance to the pixel on the left.
    const int channels = colourType == 2 ? 3 : colourType == 6 ? 4 : 1;
    const std::size_t rowBytes = static_cast<std::size_t>(data.width) * channels;
    // Each row has its filter type in front: a 10 x 2 RGB frame inflates to (30 + 1) * 2 = 62
    // bytes.
    Bytes raw((rowBytes + 1) * data.height);
    Inflater inflater;
    if (auto problem = inflater.inflateExactly(data.pieces, raw)) return problem;

    frame.control = data.control;
    frame.width = static_cast<int>(data.width);
    frame.height = static_cast<int>(data.height);
    frame.rgba.resize(static_cast<std::size_t>(data.width) * data.height * 4);
    // PNG's filters take the row above the first as zeros.
    Bytes above(rowBytes, 0);
    std::uint8_t* out = frame.rgba.data();
    for (std::uint32_t y = 0; y < data.height; ++y) {
        std::uint8_t* stored = raw.data() + y * (rowBytes + 1);
        // Checked before the cast below, as PngFilter has only the types 0 to 4.
        if (stored[0] > 4)
            return "row " + std::to_string(y) + " has filter type " + std::to_string(stored[0]);
        const std::span<std::uint8_t> row(stored + 1, rowBytes);
        unfilterRow(static_cast<PngFilter>(stored[0]), row, above, channels);
        for (std::size_t i = 0; i < rowBytes; i += static_cast<std::size_t>(channels)) {
            if (channels == 1) {
                // A palette may have fewer than 256 colours, so a byte can point past its end.
                if (row[i] >= palette.size())
                    return "palette index " + std::to_string(row[i]) + " beyond its " +
                           std::to_string(palette.size()) + " colours";
                const Rgb& c = palette[row[i]];
                *out++ = c.r, *out++ = c.g, *out++ = c.b, *out++ = 255;
            } else {
                *out++ = row[i], *out++ = row[i + 1], *out++ = row[i + 2];
                *out++ = channels == 4 ? row[i + 3] : 255;
            }
        }
        // The next row's filter builds on this row's unfiltered bytes, so the copy must come after
        // unfilterRow.
        std::memcpy(above.data(), row.data(), rowBytes);
    }
    return std::nullopt;
}

}  // namespace

// Alpha is dropped, not blended: (255, 0, 0, 128) becomes plain (255, 0, 0).
Picture PngFrame::picture() const {
    Picture picture{width, height, {}};
    picture.pixels.reserve(rgba.size() / 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        picture.pixels.push_back({rgba[i], rgba[i + 1], rgba[i + 2]});
    return picture;
}

std::optional<std::vector<PngChunk>> readPngChunks(std::span<const std::uint8_t> bytes,
                                                   std::string* error) {
    using Result = std::vector<PngChunk>;
    if (bytes.size() < PngSignature.size() ||
        !std::equal(PngSignature.begin(), PngSignature.end(), bytes.begin()))
        return failure<Result>(error, "not a PNG file: no PNG signature");
    Result chunks;
    std::size_t at = PngSignature.size();
    // `at` stays at or below bytes.size() through the loop, so the subtractions from the size
    // cannot wrap.
    while (chunks.empty() || chunks.back().type != "IEND") {
        // Twelve bytes are the smallest chunk: length, type and CRC, four each, with no data.
        if (bytes.size() - at < 12)
            return failure<Result>(error, "the file ends inside a chunk or before IEND, at byte " +
                                              std::to_string(at));
        const std::uint32_t length = bigEndian32(&bytes[at]);
        std::string type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        for (const char c : type)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
                return failure<Result>(
                    error, "a chunk type that is not four letters, at byte " + std::to_string(at));
        // Compared with what is left, not added to `at`, since a length near 2^32 could wrap the
        // sum where size_t has 32 bits.
        if (length > bytes.size() - at - 12)
            return failure<Result>(error, "chunk " + type + " at byte " + std::to_string(at) +
                                              " runs past the end of the file");
        const std::span<const std::uint8_t> data = bytes.subspan(at + 8, length);
        // The CRC covers the type and the data but not the length.
        if (bigEndian32(&bytes[at + 8 + length]) != chunkCrc(type, data))
            return failure<Result>(
                error, "chunk " + type + " at byte " + std::to_string(at) + " has a wrong CRC");
        chunks.push_back({std::move(type), data});
        at += 12 + static_cast<std::size_t>(length);
    }
    return chunks;
}

std::optional<PngImage> decodePng(std::span<const std::uint8_t> bytes, std::string* error) {
    using Result = PngImage;
    const auto chunks = readPngChunks(bytes, error);
    if (!chunks) return std::nullopt;
    // A successful readPngChunks returns at least IEND, so front() exists.
    const PngChunk& first = chunks->front();
    if (first.type != "IHDR" || first.data.size() != 13)
        return failure<Result>(error, "the first chunk is not a header (IHDR)");
    PngImage image;
    const std::uint32_t width = bigEndian32(&first.data[0]), height = bigEndian32(&first.data[4]);
    const int depth = first.data[8], colourType = first.data[9];
    // The product is taken in 64 bits: 65536 x 65536 would be 0 in 32. The limit also keeps both
    // sides within int.
    if (width == 0 || height == 0 || std::uint64_t{width} * height > MostPixels)
        return failure<Result>(error, "a picture of " + std::to_string(width) + " x " +
                                          std::to_string(height) + " is not read here");
    // Eight bits make each sample or index one whole byte, which decodeFrame's indexing relies on.
    if (depth != 8 || (colourType != 2 && colourType != 3 && colourType != 6))
        return failure<Result>(error, "bit depth " + std::to_string(depth) + ", colour type " +
                                          std::to_string(colourType) +
                                          ": only 8-bit RGB, RGBA and indexed are read here");
    if (first.data[10] != 0 || first.data[11] != 0)
        return failure<Result>(error, "an unknown compression or filter method");
    if (first.data[12] != 0) return failure<Result>(error, "interlaced: not read here");
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.colourType = colourType;

    std::vector<Rgb> palette;
    std::vector<FrameData> frames;
    std::optional<FrameControl> pendingControl;  // an fcTL before the IDAT
    // fcTL and fdAT share one sequence, as in fcTL 0, IDAT, fcTL 1, fdAT 2, fdAT 3. `controls`
    // counts the fcTLs alone, for the check against acTL.
    std::uint32_t sequence = 0, controls = 0;
    bool seenData = false, dataEnded = false;
    for (std::size_t i = 1; i < chunks->size(); ++i) {
        const PngChunk& chunk = (*chunks)[i];
        const std::string& type = chunk.type;
        const auto& data = chunk.data;
        // Even a skipped chunk ends the run: IDAT, tEXt, IDAT fails at the second IDAT.
        if (type != "IDAT" && seenData) dataEnded = true;
        if (type == "PLTE") {
            if (seenData || !palette.empty() || data.empty() || data.size() % 3 != 0 ||
                data.size() > 3 * 256)
                return failure<Result>(error, "a misplaced or malformed palette (PLTE)");
            for (std::size_t at = 0; at < data.size(); at += 3)
                palette.push_back({data[at], data[at + 1], data[at + 2]});
        } else if (type == "pHYs") {
            if (seenData || data.size() != 9)
                return failure<Result>(error, "a misplaced or malformed pHYs");
            // The ninth byte, the unit, is not kept.
            image.pixelsPerUnit = {bigEndian32(&data[0]), bigEndian32(&data[4])};
        } else if (type == "acTL") {
            if (seenData || data.size() != 8 || image.animation)
                return failure<Result>(error, "a misplaced or malformed acTL");
            image.animation = {bigEndian32(&data[0]), bigEndian32(&data[4])};
            if ((*image.animation)[0] == 0)
                return failure<Result>(error, "an animation of no frames (acTL)");
        } else if (type == "fcTL") {
            if (!image.animation || data.size() != 26)
                return failure<Result>(error, "an fcTL without acTL, or malformed");
            FrameControl control;
            control.sequence = bigEndian32(&data[0]);
            control.width = bigEndian32(&data[4]);
            control.height = bigEndian32(&data[8]);
            control.x = bigEndian32(&data[12]);
            control.y = bigEndian32(&data[16]);
            control.delay = {bigEndian16(&data[20]), bigEndian16(&data[22])};
            control.dispose = data[24];
            control.blend = data[25];
            // The counter moves on in the comparison itself, so the message takes one off again.
            if (control.sequence != sequence++)
                return failure<Result>(error, "fcTL has sequence number " +
                                                  std::to_string(control.sequence) + " where " +
                                                  std::to_string(sequence - 1) + " comes");
            // The offsets are tested first so that the subtractions cannot wrap. In a picture 320
            // wide, a frame at x = 300 may be at most 20 wide.
            if (control.width == 0 || control.height == 0 || control.x > width ||
                control.y > height || control.width > width - control.x ||
                control.height > height - control.y)
                return failure<Result>(error, "an fcTL frame outside the picture");
            // An fcTL before IDAT describes the IDAT image, whose rows have the picture's full
            // size.
            if (!seenData && controls == 0 &&
                (control.width != width || control.height != height || control.x || control.y))
                return failure<Result>(error, "the first frame does not cover the picture");
            ++controls;
            if (seenData) {
                // An fcTL opens a frame, so the one before must have its data by now.
                if (!frames.empty() && frames.back().pieces.empty())
                    return failure<Result>(error, "an fcTL frame with no data");
                frames.push_back({control, control.width, control.height, {}});
            } else {
                pendingControl = control;
            }
        } else if (type == "IDAT") {
            if (dataEnded) return failure<Result>(error, "IDAT chunks not in one run");
            // With no fcTL before it, this frame gets an empty control and is not counted as part
            // of the animation.
            if (!seenData) frames.push_back({pendingControl, width, height, {}});
            seenData = true;
            // The IDAT frame is pushed before any fcTL frame can be, so it is the front one.
            frames.front().pieces.push_back(data);
        } else if (type == "fdAT") {
            // The first frame belongs to IDAT, so fdAT needs a second one, opened by an fcTL.
            if (data.size() < 4 || frames.size() < 2 || !seenData)
                return failure<Result>(error, "an fdAT without an fcTL after the image");
            if (bigEndian32(&data[0]) != sequence++)
                return failure<Result>(
                    error, "fdAT has sequence number " + std::to_string(bigEndian32(&data[0])) +
                               " where " + std::to_string(sequence - 1) + " comes");
            // The first four bytes are the sequence number, not part of the deflated stream.
            frames.back().pieces.push_back(data.subspan(4));
        } else if (type != "IEND" && isCritical(type)) {
            return failure<Result>(error, "an unexpected critical chunk " + type);
        }
    }
    if (!seenData) return failure<Result>(error, "no image data (IDAT)");
    if (colourType == 3 && palette.empty())
        return failure<Result>(error, "an indexed picture without a palette");
    // The loop checks a frame only when the next fcTL comes, so the last one is checked here.
    if (frames.back().pieces.empty()) return failure<Result>(error, "an fcTL frame with no data");
    if (image.animation && (*image.animation)[0] != controls)
        return failure<Result>(error, "acTL says " + std::to_string((*image.animation)[0]) +
                                          " frames, the file has " + std::to_string(controls));
    // Frames keep their own size and are not drawn over one another; offset, dispose and blend are
    // passed on in `control`.
    for (std::size_t f = 0; f < frames.size(); ++f) {
        PngFrame frame;
        if (auto problem = decodeFrame(frames[f], colourType, palette, frame))
            return failure<Result>(error, "frame " + std::to_string(f) + ": " + *problem);
        image.frames.push_back(std::move(frame));
    }
    return image;
}

std::optional<PngImage> readPngFile(const std::string& path, std::string* error) {
    using Result = PngImage;
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    // Cleared so that a reason left by an earlier call is not reported for this one.
    errno = 0;
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
    if (!file) return failure<Result>(error, path + ": " + std::strerror(errno));
    Bytes bytes;
    std::uint8_t block[64 * 1024];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0)
        bytes.insert(bytes.end(), block, block + got);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    if (std::ferror(file.get())) return failure<Result>(error, path + ": " + std::strerror(errno));
    std::string problem;
    // `bytes` may go when this function returns, because the image holds no views into it.
    auto image = decodePng(bytes, &problem);
    if (!image) return failure<Result>(error, path + ": " + problem);
    return image;
}

}  // namespace rays
