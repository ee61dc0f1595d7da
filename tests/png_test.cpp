// The PNG writer and reader against each other, against the pages libpng once wrote, and
// against small files put together by hand, chunk by chunk.

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "file_contents.h"
#include "png/png_format.h"
#include "png/png_pages.h"
#include "png/png_reader.h"
#include "png/png_writer.h"

namespace rays::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Holds neither length nor CRC, since appendChunk works both out. Data changed by a test thus
// still gets a matching CRC, and the reader goes on to the fault that is meant.
struct RawChunk {
    std::string type;
    Bytes data;
};

// Writes the chunks in the order given and checks nothing, so that files against the rules can be
// made as well.
Bytes fileOf(const std::vector<RawChunk>& chunks) {
    Bytes out(PngSignature.begin(), PngSignature.end());
    for (const RawChunk& chunk : chunks) appendChunk(out, chunk.type, chunk.data);
    return out;
}

// The 13 bytes of IHDR: width at 0, height at 4, bit depth at 8, colour type at 9, interlace at
// 12. The broken-file cases change bytes 8 and 12 by position, so this order matters to them.
Bytes headerData(std::uint32_t width, std::uint32_t height, std::uint8_t colourType,
                 std::uint8_t depth = 8, std::uint8_t interlace = 0) {
    Bytes data;
    appendBigEndian32(data, width);
    appendBigEndian32(data, height);
    data.insert(data.end(), {depth, colourType, 0, 0, interlace});
    return data;
}

Bytes deflated(const Bytes& raw) {
    // compressBound gives the largest size the result can have; compress2 then sets size to the
    // real one, and the rest is cut off.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
    out.resize(size);
    return out;
}

// The size must be exact: a longer stream makes uncompress fail, and a shorter one leaves got
// below size.
Bytes inflated(const Bytes& packed, std::size_t size) {
    Bytes out(size);
    uLongf got = static_cast<uLongf>(size);
    EXPECT_EQ(uncompress(out.data(), &got, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
    EXPECT_EQ(got, size);
    return out;
}

// The file's chunks as (type, data) copies, or a failure that says why.
std::vector<RawChunk> chunksOf(const Bytes& file) {
    std::string error;
    const auto chunks = readPngChunks(file, &error);
    EXPECT_TRUE(chunks) << error;
    std::vector<RawChunk> out;
    // EXPECT_TRUE doesn't leave the function, so a file that can't be read has to be kept from the
    // loop and gives an empty list.
    if (chunks)
        for (const PngChunk& chunk : *chunks)
            out.push_back({chunk.type, Bytes(chunk.data.begin(), chunk.data.end())});
    return out;
}

std::string typesOf(const std::vector<RawChunk>& chunks) {
    std::string types;
    for (const RawChunk& chunk : chunks) types += (types.empty() ? "" : " ") + chunk.type;
    return types;
}

// The inflated rows of a still's IDAT chunks.
Bytes storedRows(const Bytes& file, std::size_t size) {
    // The IDAT chunks are pieces of one zlib stream, so they are joined before inflating; a piece
    // alone would not inflate.
    Bytes packed;
    for (const RawChunk& chunk : chunksOf(file))
        if (chunk.type == "IDAT") packed.insert(packed.end(), chunk.data.begin(), chunk.data.end());
    return inflated(packed, size);
}

// ASSERT needs a void function, so a failure is only recorded here and an empty image returned.
// Tests that go on to index frames can check their count first.
PngImage decoded(const Bytes& file) {
    std::string error;
    auto image = decodePng(file, &error);
    EXPECT_TRUE(image) << error;
    return image ? *image : PngImage{};
}

// A picture whose rows and columns differ everywhere, so each filter predicts something.
Picture gradient(int width, int height, int shift = 0) {
    // The casts keep the low eight bits, so the values wrap around. With shift 0 the pixel (1, 1)
    // is 10, 1, 252; shift 2 adds 2 to red and 10 to green and leaves blue alone, which makes
    // frames of the same size differ.
    Picture picture{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.pixels.push_back({static_cast<std::uint8_t>(x * 7 + y * 3 + shift),
                                      static_cast<std::uint8_t>(x * y + shift * 5),
                                      static_cast<std::uint8_t>(255 - x * 2 - y)});
    return picture;
}

// Pixels that deflate hardly at all: a frame then needs several chunks.
Picture noise(int width, int height, std::uint32_t state) {
    Picture picture{width, height, {}};
    for (int i = 0; i < width * height; ++i) {
        // A linear congruential generator, wrapping at 32 bits: the same state gives the same
        // picture on every run. The lowest byte is left out because the low bits of such a
        // generator repeat after short periods.
        state = state * 1664525u + 1013904223u;
        picture.pixels.push_back({static_cast<std::uint8_t>(state >> 24),
                                  static_cast<std::uint8_t>(state >> 16),
                                  static_cast<std::uint8_t>(state >> 8)});
    }
    return picture;
}

// Blocks of 20 x 25 pixels, 16 across and 8 down, each row of blocks shifted by one colour, so
// that all sixteen colours occur. The pixel at x 40, y 25 is (2 + 1) % 16 = 3.
Page stripes() {
    Page page{};
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            page[static_cast<std::size_t>(y * ScreenWidth + x)] =
                static_cast<std::uint8_t>((x / 20 + y / 25) % 16);
    return page;
}

// The sizes are checked first, so that at() stays inside both pictures. FAIL returns at the first
// pixel that differs, which gives one message instead of thousands, but it leaves only this helper
// and the calling test goes on.
void expectSamePicture(const Picture& actual, const Picture& expected) {
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            const Rgb a = actual.at(x, y), e = expected.at(x, y);
            if (a.r != e.r || a.g != e.g || a.b != e.b) {
                FAIL() << "pixel (" << x << ", " << y << "): read " << int(a.r) << "," << int(a.g)
                       << "," << int(a.b) << ", written " << int(e.r) << "," << int(e.g) << ","
                       << int(e.b);
            }
        }
}

// Owns the stream, and tmpfile's file disappears when it is closed. The tests declare it before
// the writer, so it is destroyed after it and the writer never outlives its stream.
struct TempFile {
    std::FILE* file = std::tmpfile();
    ~TempFile() {
        if (file) std::fclose(file);
    }
    Bytes contents() const { return contentsOf(file); }
};

// The build has to define the directory as a string.
std::string libpngPagePath(int number) {
    return std::string(RAYS_LIBPNG_PAGES_DIR) + "/page" + std::to_string(number) + ".png";
}

TEST(PngChunks, CrcIsOverTheTypeAndTheData) {
    // Every PNG ends with these twelve bytes; an empty chunk's CRC is that of its type alone.
    Bytes iend;
    appendChunk(iend, "IEND", {});
    EXPECT_EQ(iend, (Bytes{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
    const Bytes data = {1, 2, 3};
    const Bytes typeAndData = {'t', 'E', 'X', 't', 1, 2, 3};
    // zlib's own crc32 over the four type letters and the data in one run serves as the reference;
    // the length field takes no part.
    EXPECT_EQ(chunkCrc("tEXt", data),
              crc32(0, typeAndData.data(), static_cast<uInt>(typeAndData.size())));
}

// The predictor is whichever neighbour lies nearest to left + up - upLeft. For 100, 50, 60 the
// estimate is 90, at distances 10, 40 and 30, so left wins. For 200, 10, 250 it is -40, at
// distances 240, 50 and 290, so up wins; in byte arithmetic it would wrap to 216 and wrongly
// favour left. The ties both estimate 8, with two neighbours at distance 2.
TEST(PngFilters, PaethPicksTheNearestWithTiesToLeftThenUp) {
    struct Case {
        int left, up, upLeft, expected;
        const char* why;
    };
    const Case cases[] = {
        {100, 50, 60, 100, "left nearest"},
        {50, 100, 60, 100, "up nearest"},
        {10, 200, 100, 100, "upper left nearest"},
        {6, 12, 10, 6, "left and upper left tie: left"},
        {12, 6, 10, 6, "up and upper left tie: up"},
        {200, 10, 250, 10, "the estimate below zero"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paethPredictor(c.left, c.up, c.upLeft), c.expected) << c.why;
}

// Two rows of two RGB pixels, the second stored with each filter by hand; the expected
// bytes are worked out from the filters' definitions, not by the code under test.
TEST(PngFilters, HandStoredRowsReadBack) {
    // Chosen so that differences go below zero and sums go above 255, where arithmetic in the
    // wrong width would show. The red of the second pixel under Sub is stored as 60 - 250 + 256 =
    // 66, and reading gives 66 + 250 = 316, which is 60 again in a byte.
    const Bytes first = {200, 100, 50, 100, 50, 250};
    const Bytes second = {250, 250, 250, 60, 10, 255};
    struct Case {
        PngFilter filter;
        Bytes stored;
    };
    const Case cases[] = {
        {PngFilter::None, {250, 250, 250, 60, 10, 255}},
        // left: 0 for the first pixel, then the second row's own first pixel
        {PngFilter::Sub, {250, 250, 250, 60 - 250 + 256, 10 - 250 + 256, 5}},
        {PngFilter::Up, {50, 150, 200, 60 - 100 + 256, 10 - 50 + 256, 5}},
        // (left + up) / 2 taken in nine bits: blue of the second pixel is (250 + 250) / 2
        {PngFilter::Average, {150, 200, 225, 60 - 175 + 256, 10 - 150 + 256, 5}},
        // Paeth: first pixel predicts up (left and upper left are 0); second pixel:
        // red 250+100-200=150 -> up 100; green 250+50-100=200 -> left 250; blue
        // 250+250-50=450 -> left 250 (left and up tie at 200)
        {PngFilter::Paeth, {50, 150, 200, 60 - 100 + 256, 10 - 250 + 256, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("filter " + std::to_string(static_cast<int>(c.filter)));
        // The first row has filter type 0, so it reads back as it stands and is a known row above
        // for the second.
        Bytes raw = {0};
        raw.insert(raw.end(), first.begin(), first.end());
        raw.push_back(static_cast<std::uint8_t>(c.filter));
        for (int b : c.stored) raw.push_back(static_cast<std::uint8_t>(b));
        const Bytes file =
            fileOf({{"IHDR", headerData(2, 2, 2)}, {"IDAT", deflated(raw)}, {"IEND", {}}});
        const PngImage image = decoded(file);
        ASSERT_EQ(image.frames.size(), 1u);
        const Bytes& rgba = image.frames[0].rgba;
        // The reader gives four bytes a pixel, so the second row starts at 8; bytes 11 and 15 are
        // alpha and are left out.
        const Bytes secondRead = {rgba[8], rgba[9], rgba[10], rgba[12], rgba[13], rgba[14]};
        EXPECT_EQ(secondRead, second);

        Bytes filtered(6);
        // The other direction, from the plain row to the stored bytes. The 3 is the bytes in a
        // pixel, which is how far back the left neighbour lies.
        filterRow(c.filter, second, first, 3, filtered);
        Bytes expected;
        for (int b : c.stored) expected.push_back(static_cast<std::uint8_t>(b));
        EXPECT_EQ(filtered, expected) << "the writer's filter stores other bytes";
    }
}

TEST(PngWriter, EveryFilterRoundTripsInRgbAndIndexed) {
    const Picture rgb = gradient(37, 11);
    Picture indexed{37, 11, {}};
    // The remainder allows 16 colours at most, which fit a palette, whereas the gradient has too
    // many and stays RGB. The check on header.palette below makes sure both kinds are really
    // tested.
    for (const Rgb& c : rgb.pixels) indexed.pixels.push_back(paletteColour(c.r % 16));
    for (const bool isIndexed : {false, true}) {
        const Picture& picture = isIndexed ? indexed : rgb;
        for (std::uint8_t type = 0; type <= 4; ++type) {
            SCOPED_TRACE(std::string(isIndexed ? "indexed" : "RGB") + ", filter " +
                         std::to_string(type));
            PngHeader header = PngHeader::forPictures({picture});
            ASSERT_EQ(header.palette.empty(), !isIndexed);
            // Set after forPictures, so that the filter under test replaces the one the header
            // came with.
            header.filter = static_cast<PngFilter>(type);
            TempFile out;
            AnimatedPngWriter writer(out.file, header);
            ASSERT_FALSE(writer.addFrame(picture, {1, 10}));
            ASSERT_FALSE(writer.finish());
            const Bytes file = out.contents();
            // One byte for the filter type and then the pixels: 1 + 37 = 38 bytes indexed, 1 + 111
            // = 112 as RGB. The filter types therefore stand at multiples of this.
            const std::size_t rowBytes = 1 + 37 * (isIndexed ? 1 : 3);
            const Bytes rows = storedRows(file, rowBytes * 11);
            for (int y = 0; y < 11; ++y) EXPECT_EQ(rows[y * rowBytes], type) << "row " << y;
            const PngImage image = decoded(file);
            ASSERT_EQ(image.frames.size(), 1u);
            expectSamePicture(image.frames[0].picture(), picture);
        }
    }
}

// Without this test the choice of filter could go wrong unseen, since any filter reads back to the
// same pixels.
TEST(PngWriter, RgbRowsTakeTheFilterThatLeavesTheLeast) {
    // Every row alike, rising to the right: the first row is best as differences to the
    // left (Sub), every later one as nothing but zeros from the row above (Up, which wins
    // over Paeth's equally zero bytes by coming first).
    Picture picture{300, 4, {}};
    // Red wraps at 256, but green is still rising then: x 0 is (0, 0, 7) and x 256 is (0, 128, 7).
    // All 300 colours thus differ and exceed the 256 a palette can hold.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 300; ++x)
            picture.pixels.push_back(
                {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x / 2), 7});
    const Bytes file = encodePng(picture);
    EXPECT_EQ(decoded(file).colourType, 2) << "300 colours are stored as RGB";
    const std::size_t rowBytes = 1 + 300 * 3;
    const Bytes rows = storedRows(file, rowBytes * 4);
    EXPECT_EQ((Bytes{rows[0], rows[rowBytes], rows[2 * rowBytes], rows[3 * rowBytes]}),
              (Bytes{1, 2, 2, 2}));
    expectSamePicture(decoded(file).frames[0].picture(), picture);
}

TEST(PngWriter, PicturesOfFewColoursAreIndexedInTheOrderTheyAppear) {
    Picture picture{3, 2, {}};
    picture.pixels = {{9, 9, 9}, {1, 2, 3}, {9, 9, 9}, {0, 0, 0}, {1, 2, 3}, {0, 0, 0}};
    const Bytes file = encodePng(picture);
    const auto chunks = chunksOf(file);
    EXPECT_EQ(typesOf(chunks), "IHDR PLTE IDAT IEND");
    EXPECT_EQ(chunks[1].data, (Bytes{9, 9, 9, 1, 2, 3, 0, 0, 0}));
    // Each row is a filter type of 0 and three indices. The colours take the numbers 0, 1 and 2 as
    // they are first met, so the rows are 0 1 0 and 2 1 2.
    EXPECT_EQ(storedRows(file, 8), (Bytes{0, 0, 1, 0, 0, 2, 1, 2}));
    expectSamePicture(decoded(file).frames[0].picture(), picture);
}

TEST(PngPages, APageIsStoredAsItsColourNumbersWithTheSixteenColours) {
    const Page page = stripes();
    // With a shape stated, pHYs comes before PLTE, which is why the palette is chunk 2 below and
    // the shape chunk 1. Pixels 6 / 5 as tall as wide make 200 rows look like 240, and 320 x 240
    // is 4:3.
    const Bytes file = encodePng(page, PixelShape::FourThreeScreen);
    const auto chunks = chunksOf(file);
    ASSERT_EQ(typesOf(chunks), "IHDR pHYs PLTE IDAT IEND");
    EXPECT_EQ(chunks[0].data, headerData(320, 200, 3));
    Bytes palette;
    // The palette must be in colour order: only then is an index in the file the page's own colour
    // number, as the rows are checked to be.
    for (int colour = 0; colour < 16; ++colour) {
        const Rgb c = paletteColour(colour);
        palette.insert(palette.end(), {c.r, c.g, c.b});
    }
    EXPECT_EQ(chunks[2].data, palette);
    // The 4:3 screen's pixels are 1.2 times as tall as wide: 6 a unit across, 5 down.
    EXPECT_EQ(chunks[1].data, (Bytes{0, 0, 0, 6, 0, 0, 0, 5, 0}));
    // 200 rows of 321 bytes, the filter type and 320 indices.
    const Bytes rows = storedRows(file, 321 * 200);
    for (int y = 0; y < ScreenHeight; ++y) {
        ASSERT_EQ(rows[y * 321], 0) << "row " << y << " is filtered";
        ASSERT_TRUE(std::equal(page.begin() + y * 320, page.begin() + (y + 1) * 320,
                               rows.begin() + y * 321 + 1))
            << "row " << y << " is not the page's colour numbers";
    }
    std::string error;
    const auto read = pageOf(decoded(file), &error);
    ASSERT_TRUE(read) << error;
    EXPECT_TRUE(*read == page);
    EXPECT_EQ(typesOf(chunksOf(encodePng(page))), "IHDR PLTE IDAT IEND") << "no shape stated";
}

TEST(PngPages, PagesLibpngWroteReadAndWriteBackTheSame) {
    for (int number = 0; number <= 7; ++number) {
        SCOPED_TRACE(libpngPagePath(number));
        std::string error;
        const auto image = readPngFile(libpngPagePath(number), &error);
        ASSERT_TRUE(image) << error;
        EXPECT_EQ(image->colourType, 2) << "libpng wrote them as RGB";
        const auto golden = pageOf(*image, &error);
        ASSERT_TRUE(golden) << error;
        // What is compared is the page and not the file: the libpng files are RGB and ours are
        // indexed, so their bytes differ by design.
        const auto again = pageOf(decoded(encodePng(*golden)), &error);
        ASSERT_TRUE(again) << error;
        EXPECT_TRUE(*again == *golden);
    }
}

TEST(PngPages, APictureThatIsNoPageIsRefusedWithTheReason) {
    Picture picture = gradient(320, 200);
    std::string error;
    // The gradient's first pixel is 0, 0, 255, which is no palette colour, so the search ends at
    // pixel 0.
    EXPECT_FALSE(pageOf(decoded(encodePng(picture)), &error));
    EXPECT_EQ(error, "pixel 0 (0, 0) is not a palette colour");
    // This picture starts with the same wrong colour, yet the size is reported, so the size has to
    // be checked before the colours.
    EXPECT_FALSE(pageOf(decoded(encodePng(gradient(32, 20))), &error));
    EXPECT_EQ(error, "not 320 x 200 but 32 x 20");
    EXPECT_FALSE(readPagePng("/nonexistent/page.png", &error));
    EXPECT_EQ(error, "/nonexistent/page.png: No such file or directory");
}

// Keeps what was written, so that picture and delay can be compared with what is read back.
struct AnimationFrame {
    Picture picture;
    FrameDelay delay;
};

TEST(AnimatedPng, FramesStreamWithTheirOwnDelaysAndOneSequenceCount) {
    const std::vector<AnimationFrame> frames = {
        {gradient(200, 200, 0), {23, 1000}},
        {noise(200, 200, 7), {1, 3}},  // needs several fdAT chunks
        {gradient(200, 200, 2), FrameDelay::fromMilliseconds(std::chrono::milliseconds(70'000))},
    };
    PngHeader header;
    header.width = header.height = 200;
    TempFile out;
    AnimatedPngWriter writer(out.file, header, 3);
    ASSERT_FALSE(writer.addFrame(frames[0].picture, frames[0].delay));
    ASSERT_FALSE(writer.addFrame(frames[1].picture, frames[1].delay));
    // The refused frame must leave no trace: the frame after it is added normally, and the count,
    // the chunk types and the sequence numbers checked below would all show a part of it left in
    // the file.
    EXPECT_THROW(writer.addFrame(gradient(40, 30), {1, 10}), std::invalid_argument)
        << "a frame of another size";
    ASSERT_FALSE(writer.addFrame(frames[2].picture, frames[2].delay));
    ASSERT_FALSE(writer.finish());
    EXPECT_EQ(writer.frames(), 3u);

    const Bytes file = out.contents();
    const auto chunks = chunksOf(file);
    std::string expectedTypes = "IHDR acTL fcTL IDAT fcTL";
    std::size_t middleChunks = 0;
    // Counts every fdAT in the file, so the one of the last frame is in it too.
    for (const RawChunk& chunk : chunks) middleChunks += chunk.type == "fdAT";
    ASSERT_GE(middleChunks, 3u) << "the noise frame should need several chunks";
    // One fewer than counted, as the last fdAT belongs after the third fcTL and is added below.
    // Writing i + 1 on the left avoids taking 1 from an unsigned value that could be 0.
    for (std::size_t i = 0; i + 1 < middleChunks; ++i) expectedTypes += " fdAT";
    expectedTypes += " fcTL fdAT IEND";
    EXPECT_EQ(typesOf(chunks), expectedTypes);
    EXPECT_EQ(chunks[1].data, (Bytes{0, 0, 0, 3, 0, 0, 0, 3})) << "acTL: 3 frames, 3 plays";

    // fcTL and fdAT share one count from 0; IDAT has none.
    std::uint32_t sequence = 0;
    std::vector<FrameDelay> delays;
    for (const RawChunk& chunk : chunks) {
        if (chunk.type != "fcTL" && chunk.type != "fdAT") continue;
        // Both chunk types begin with their sequence number in four bytes, so one check serves for
        // both.
        EXPECT_EQ(bigEndian32(chunk.data.data()), sequence) << chunk.type;
        ++sequence;
        if (chunk.type == "fcTL") {
            // In fcTL the sequence number is followed by width, height and the two offsets, four
            // bytes each, and then the delay as two 16-bit numbers at 20 and 22. The 16 bytes from
            // 4 to 20 are thus size and position.
            delays.push_back({bigEndian16(&chunk.data[20]), bigEndian16(&chunk.data[22])});
            EXPECT_EQ(Bytes(chunk.data.begin() + 4, chunk.data.begin() + 20),
                      (Bytes{0, 0, 0, 200, 0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0, 0}))
                << "every frame covers the picture";
        }
    }
    // 70,000 ms don't fit a 16-bit numerator over 1000, so that delay is stored as 7000 / 100.
    EXPECT_EQ(delays, (std::vector<FrameDelay>{{23, 1000}, {1, 3}, {7000, 100}}));

    const PngImage image = decoded(file);
    ASSERT_EQ(image.frames.size(), 3u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        ASSERT_TRUE(image.frames[i].control);
        EXPECT_EQ(image.frames[i].control->delay, frames[i].delay);
        expectSamePicture(image.frames[i].picture(), frames[i].picture);
    }
}

TEST(AnimatedPng, StreamedIsByteForByteTheWholeFileEncoding) {
    std::vector<Picture> frames;
    for (int number = 0; number < 4; ++number) {
        Picture frame{64, 48, {}};
        // Five colours in runs of seven pixels, moved on by one colour in each frame, so the
        // frames differ but share their colours.
        for (int i = 0; i < 64 * 48; ++i)
            frame.pixels.push_back(paletteColour((i / 7 + number) % 5));
        frames.push_back(frame);
    }
    const FrameDelay delay{46, 1000};
    TempFile out;
    // The header is made from all the frames, not from the first alone, because one palette has to
    // serve them all and the two encodings can only agree if it is the same.
    AnimatedPngWriter writer(out.file, PngHeader::forPictures(frames));
    for (const Picture& frame : frames) ASSERT_FALSE(writer.addFrame(frame, delay));
    ASSERT_FALSE(writer.finish());
    EXPECT_TRUE(out.contents() == encodeAnimatedPng(frames, delay));
}

TEST(AnimatedPng, TheFileIsAWholeAnimationAfterEveryFrame) {
    TempFile out;
    AnimatedPngWriter writer(out.file, PngHeader::pages());
    Page page = stripes();
    for (std::uint32_t count = 1; count <= 3; ++count) {
        // Changes one pixel of the top row each time, so that no frame equals the one before and
        // an old frame read as the last would be noticed.
        page[count] = 15;
        ASSERT_FALSE(writer.addFrame(page, {20, 1000}));
        SCOPED_TRACE(std::to_string(count) + " frames, not finished");
        // Read before finish is called. The reader refuses a file whose acTL count differs from
        // its frames or that has no IEND, so decoding at all shows that both were brought up to
        // date.
        const PngImage image = decoded(out.contents());
        ASSERT_TRUE(image.animation);
        EXPECT_EQ((*image.animation)[0], count);
        ASSERT_EQ(image.frames.size(), count);
        std::string error;
        const auto last =
            pageOf({image.width, image.height, 3, {}, {}, {image.frames.back()}}, &error);
        ASSERT_TRUE(last) << error;
        EXPECT_TRUE(*last == page);
    }
    EXPECT_FALSE(writer.finish());
}

// An animation needs at least one frame, so finish refuses, and the file has nothing in it, not
// even the signature.
TEST(AnimatedPng, FinishingWithNoFrameIsAnError) {
    TempFile out;
    AnimatedPngWriter writer(out.file, PngHeader::pages());
    EXPECT_EQ(writer.finish(), "no frame was added");
    EXPECT_TRUE(out.contents().empty());
}

// The numerator has 16 bits, so the unit goes from 1/1000 to 1/100 to whole seconds as the time
// grows. 65536 ms is 6553.6 hundredths, rounded to 6554. 655354 rounds to 65535 hundredths and
// just fits, while 655355 would round to 65536 and becomes 655 seconds. Past 65535 seconds the
// value stays at that limit, and a negative time becomes 0.
TEST(FrameDelay, MillisecondsWhileTheyFitThenCoarser) {
    struct Case {
        long long ms;
        FrameDelay expected;
    };
    const Case cases[] = {
        {0, {0, 1000}},         {23, {23, 1000}},   {65535, {65535, 1000}},   {65536, {6554, 100}},
        {655354, {65535, 100}}, {655355, {655, 1}}, {99'999'999, {65535, 1}}, {-5, {0, 1000}},
    };
    for (const Case& c : cases) {
        const FrameDelay delay = FrameDelay::fromMilliseconds(std::chrono::milliseconds(c.ms));
        EXPECT_EQ(delay, c.expected)
            << c.ms << " ms gave " << delay.numerator << "/" << delay.denominator;
    }
}

// A good two-frame animation of 2 x 1 RGB pixels, the chunks spelled out so that a case can
// break one thing.
std::vector<RawChunk> goodAnimation() {
    // One row: filter type 0 and two RGB pixels. Both frames use these bytes, so a case that
    // breaks IDAT leaves the second frame good.
    const Bytes rows = deflated({0, 1, 2, 3, 4, 5, 6});
    auto control = [](std::uint32_t sequence) {
        FrameControl c;
        c.sequence = sequence, c.width = 2, c.height = 1, c.delay = {1, 10};
        return frameControlData(c);
    };
    // An fdAT is a sequence number and then the same data an IDAT would hold. The number is 2
    // because the two fcTL chunks took 0 and 1.
    Bytes sequenced = {0, 0, 0, 2};
    sequenced.insert(sequenced.end(), rows.begin(), rows.end());
    return {{"IHDR", headerData(2, 1, 2)},
            {"acTL", {0, 0, 0, 2, 0, 0, 0, 0}},
            {"fcTL", control(0)},
            {"IDAT", rows},
            {"fcTL", control(1)},
            {"fdAT", sequenced},
            {"IEND", {}}};
}

TEST(PngReader, BrokenFilesAreRefusedWithTheReason) {
    struct Case {
        const char* what;
        std::function<Bytes()> file;
        const char* error;
    };
    // Each case changes a fresh copy, and fileOf then writes new CRCs, so the reader gets past the
    // CRC check to the change itself.
    const auto with = [](auto change) {
        auto chunks = goodAnimation();
        change(chunks);
        return fileOf(chunks);
    };
    const Case cases[] = {
        {"a flipped bit in the image data",
         [] {
             Bytes file = fileOf(goodAnimation());
             // Signature 8, IHDR 12 + 13, acTL 12 + 8 and fcTL 12 + 26 put IDAT at byte 91. Its
             // length and type take 8 more, so this flips a bit in the fourth data byte. It is
             // done on the finished bytes, as fileOf would otherwise write a CRC that matches.
             file[8 + 25 + 20 + 38 + 8 + 3] ^= 1;  // in IDAT's data
             return file;
         },
         "chunk IDAT at byte 91 has a wrong CRC"},
        {"no signature", [] { return Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0}; },
         "not a PNG file: no PNG signature"},
        {"cut short",
         [] {
             Bytes file = fileOf(goodAnimation());
             // Twelve bytes are exactly the IEND chunk, so every chunk left is whole and only the
             // end is missing.
             file.resize(file.size() - 12);
             return file;
         },
         "the file ends inside a chunk or before IEND, at byte"},
        {"a filter type beyond Paeth",
         [&] { return with([](auto& c) {
                   // Chunk 3 is the IDAT, and its first inflated byte is the filter type of row 0;
                   // types run from 0 to 4.
                   c[3].data = deflated({5, 1, 2, 3, 4, 5, 6});
               }); },
         "frame 0: row 0 has filter type 5"},
        {"rows short of the height",
         [&] { return with([](auto& c) { c[3].data = deflated({0}); }); },
         "frame 0: the image data ends before its last row"},
        {"more rows than the height",
         [&] { return with([](auto& c) { c[3].data = deflated(Bytes(14, 0)); }); },
         "frame 0: more image data than its rows hold"},
        {"a stream cut off",
         [&] { return with([](auto& c) { c[3].data.resize(c[3].data.size() - 5); }); },
         "frame 0: the image data ends early"},
        {"an fdAT out of sequence", [&] { return with([](auto& c) { c[5].data[3] = 3; }); },
         "fdAT has sequence number 3 where 2 comes"},
        {"an fcTL out of sequence", [&] { return with([](auto& c) { c[4].data[3] = 0; }); },
         "fcTL has sequence number 0 where 1 comes"},
        {"acTL counting another number of frames",
         [&] { return with([](auto& c) { c[1].data[3] = 3; }); },
         "acTL says 3 frames, the file has 2"},
        {"interlaced", [&] { return with([](auto& c) { c[0].data[12] = 1; }); },
         "interlaced: not read here"},
        {"16 bits a sample", [&] { return with([](auto& c) { c[0].data[8] = 16; }); },
         "bit depth 16, colour type 2: only 8-bit RGB, RGBA and indexed are read here"},
        {"an index beyond the palette",
         [] {
             // Two colours allow the indices 0 and 1. The row is filter type 0, then index 1,
             // which is good, and 2, which is the first one too many.
             return fileOf({{"IHDR", headerData(2, 1, 3)},
                            {"PLTE", {1, 2, 3, 4, 5, 6}},
                            {"IDAT", deflated({0, 1, 2})},
                            {"IEND", {}}});
         },
         "frame 0: palette index 2 beyond its 2 colours"},
        {"indexed with no palette",
         [] {
             return fileOf(
                 {{"IHDR", headerData(2, 1, 3)}, {"IDAT", deflated({0, 0, 0})}, {"IEND", {}}});
         },
         "an indexed picture without a palette"},
        {"an unknown critical chunk",
         [&] { return with([](auto& c) {
                   // A capital first letter marks a chunk as critical, which a reader may not skip
                   // when it doesn't know it.
                   c.insert(c.begin() + 1, {"ABCD", {}});
               }); },
         "an unexpected critical chunk ABCD"},
        {"IDAT in two runs",
         [&] {
             return with([](auto& c) {
                 // Takes out the second frame's fcTL and fdAT, leaving IHDR, acTL, fcTL, IDAT and
                 // IEND.
                 c.erase(c.begin() + 4, c.begin() + 6);
                 // The count has to follow, so that the file is at fault in one way only.
                 c[1].data[3] = 1;
                 // Goes in before IEND: the text chunk ends the run of IDAT, and the empty IDAT
                 // after it starts another without adding data.
                 c.insert(c.begin() + 4, {{"tEXt", {'a', 0, 'b'}}, {"IDAT", {}}});
             });
         },
         "IDAT chunks not in one run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(decodePng(c.file(), &error));
        // Compared only as far as the expected text goes, because the message for a file cut short
        // goes on with a byte number.
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << error;
    }
    // The unchanged animation must be read, or the refusals above could come from a fault in
    // goodAnimation and not from the one change.
    std::string error;
    const auto good = decodePng(fileOf(goodAnimation()), &error);
    ASSERT_TRUE(good) << error;
    ASSERT_EQ(good->frames.size(), 2u);
    // RGB has no alpha, so the reader fills in 255 for each pixel.
    EXPECT_EQ(good->frames[1].rgba, (Bytes{1, 2, 3, 255, 4, 5, 6, 255}));
}

TEST(PngReader, RgbaAndBytesAfterIendAreRead) {
    // Sub over four bytes a pixel: the second pixel is the first plus one, alpha too.
    Bytes file = fileOf({{"IHDR", headerData(2, 1, 6)},
                         {"IDAT", deflated({1, 10, 20, 30, 40, 1, 1, 1, 1})},
                         {"IEND", {}}});
    // The reader stops at IEND, so these bytes are not taken for a broken chunk.
    file.insert(file.end(), {'j', 'u', 'n', 'k'});
    const PngImage image = decoded(file);
    ASSERT_EQ(image.frames.size(), 1u);
    EXPECT_EQ(image.frames[0].rgba, (Bytes{10, 20, 30, 40, 11, 21, 31, 41}));
}

}  // namespace
}  // namespace rays::test
