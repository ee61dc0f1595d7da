#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "png/png_format.h"
#include "seam/page.h"

// PNG and animated PNG (APNG) files on zlib alone. The same pixels give the same bytes on every
// run, so that a committed picture can be compared with a fresh one.

namespace rays {

// How hard zlib works. Smallest is level 9, what the committed pictures are made with; on a
// page of the demo it takes some 3 ms. Quick deflates runs only (zlib's Z_RLE), some 30 times
// faster for a file about a fifth larger: what a frame written while the demo runs wants.
enum class PngCompression { Smallest, Quick };

// What every frame of a file is: its size, how its pixels are stored, the shape it states.
struct PngHeader {
    int width = 0;
    int height = 0;
    // An indexed image of these colours (1 to 256), one byte a pixel; empty: 8-bit RGB.
    std::vector<Rgb> palette;
    PixelShape shape = PixelShape::Unstated;
    // How each row is stored; nullopt picks, row by row, the filter whose bytes are smallest
    // (as signed values, added up), which is what makes RGB pictures deflate well. An
    // indexed image is best stored unfiltered: filters only break its long runs of one index.
    std::optional<PngFilter> filter;
    PngCompression compression = PngCompression::Smallest;

    // 320 x 200 colour numbers, indexed: palette entry n is colour n, so a page is stored as
    // it is held, with no detour through RGB.
    static PngHeader pages(PixelShape shape = PixelShape::Unstated,
                           PngCompression compression = PngCompression::Smallest);
    // Indexed when the pictures' colours together are 256 or fewer (in the order they first
    // appear), else RGB. All the pictures must be of one size.
    static PngHeader forPictures(const std::vector<Picture>& pictures);
};

// Whole files in memory. Throws std::invalid_argument for frames that do not fit the header
// (another size, a colour the palette lacks) or no frames.
std::vector<std::uint8_t> encodePng(const Page& page, PixelShape shape = PixelShape::Unstated,
                                    PngCompression compression = PngCompression::Smallest);
std::vector<std::uint8_t> encodePng(const Picture& picture);
// Frames of one size as an animation that loops for ever, each shown for `delay`. Viewers
// without animation show the first frame.
std::vector<std::uint8_t> encodeAnimatedPng(const std::vector<Picture>& frames, FrameDelay delay);

// Writes bytes to an open file and flushes it. Returns the reason it could not, from the
// system (e.g. "No space left on device"), or nothing.
std::optional<std::string> writeBytes(std::FILE* file, const std::vector<std::uint8_t>& bytes);
// Creates or replaces `path` with `bytes`; the error names the file and the reason.
std::optional<std::string> writeFileBytes(const std::string& path,
                                          const std::vector<std::uint8_t>& bytes);

// An animated PNG written as its frames come, each with its own delay, to an open file: memory
// stays one frame's rows and one chunk's worth of deflated data whatever the number of frames.
//
// After every frame the file is a finished APNG of the frames so far: the frame count in acTL
// is known only then, so it is written as the frames come and the IEND after the newest frame
// is written over by the next. So a recording cut short, even by a crash, still plays. The
// file must be seekable for that (not a pipe), and just opened for writing, not appending:
// the writer makes it unbuffered, as it writes whole chunks itself, so that a failed write
// leaves nothing in a buffer to spill later.
//
// A failed write is reported with the system's reason; the writer then rewrites the end of
// the last whole frame (IEND, the count) and cuts off the rest, so the file stays a valid
// APNG of the frames written before, and every later call reports the same failure. The
// writer never closes the file.
class AnimatedPngWriter {
public:
    // `plays`: how many times viewers play it, 0 for ever.
    AnimatedPngWriter(std::FILE* file, PngHeader header, std::uint32_t plays = 0);
    AnimatedPngWriter(const AnimatedPngWriter&) = delete;
    AnimatedPngWriter& operator=(const AnimatedPngWriter&) = delete;

    // The first frame also writes the header. Throws std::invalid_argument for a frame that
    // does not fit the header.
    std::optional<std::string> addFrame(const Page& page, FrameDelay delay);
    std::optional<std::string> addFrame(const Picture& picture, FrameDelay delay);

    // Flushes the file; it is then complete. Reports an earlier failure, or that no frame
    // was added (a file with none is no PNG).
    std::optional<std::string> finish();

    std::uint32_t frames() const { return frames_; }

private:
    // `fill(y, out)` writes row y as the file stores it.
    std::optional<std::string> add(const std::function<void(int, std::uint8_t*)>& fill,
                                   FrameDelay delay);
    std::optional<std::string> start();
    std::optional<std::string> writeAt(std::uint64_t offset,
                                       const std::vector<std::uint8_t>& bytes);
    std::optional<std::string> fail(std::string reason);

    std::FILE* file_;
    PngHeader header_;
    std::uint32_t plays_;
    std::uint64_t origin_ = 0;    // where the file stood when the writer began
    std::uint64_t countAt_ = 0;   // acTL's data, from the origin
    std::uint64_t end_ = 0;       // the end of the last whole frame: IEND goes there
    std::uint32_t frames_ = 0;    // whole frames in the file
    std::uint32_t sequence_ = 0;  // fcTL and fdAT count together
    bool started_ = false;
    std::optional<std::string> failure_;
};

}  // namespace rays
