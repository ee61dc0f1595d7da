/*
 * Draws pages through PictureScaler into plain pixel vectors and reads them back. One test
 * compares it pixel for pixel with a simpler scaler written here; the others check single
 * properties, such as a page pixel's own colour at the centre of its block or an untouched border.
 * The scaler must be given its rectangle with fit before draw. Buffers start out filled with
 * 0xDEADBEEF, which no 0x00RRGGBB colour can equal, so pixels that were not written stand out.
 */
#include "picture/picture_scaler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

namespace rays {
namespace {

// Colours as a surface would hold them: 0x00RRGGBB.
std::array<std::uint32_t, 16> xrgbPalette() {
    std::array<std::uint32_t, 16> palette{};
    for (int c = 0; c < 16; ++c) {
        const Rgb rgb = paletteColour(c);
        palette[static_cast<std::size_t>(c)] =
            (std::uint32_t{rgb.r} << 16) | (std::uint32_t{rgb.g} << 8) | rgb.b;
    }
    return palette;
}

// Rows are stored without padding, so the pitch to pass for this surface is width * 4 bytes.
struct Surface {
    int width, height;
    std::vector<std::uint32_t> pixels;
    Surface(int w, int h, std::uint32_t fill = 0xDEADBEEF)
        : width(w), height(h), pixels(static_cast<std::size_t>(w * h), fill) {}
    // Does no bounds check: x and y must lie inside the surface.
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Scatters single points on a page of colour 0. The points take colours 1 to 15, so none merges
// with the background, and the steps of 7 and 5 keep them from touching.
Page checkerboardOfPoints() {
    Page page{};
    for (int row = 0; row < ScreenHeight; row += 7)
        for (int column = row % 3; column < ScreenWidth; column += 5)
            page[static_cast<std::size_t>(row * ScreenWidth + column)] =
                static_cast<std::uint8_t>(1 + (row + column) % 15);
    return page;
}

// The scaler as it first was, one column tap per output pixel and the page's
// 200 rows all scaled across before any row was written: the plainest form
// of the weighting, which the scaler must give pixel for pixel.
class ReferenceScaler {
public:
    explicit ReferenceScaler(const std::array<std::uint32_t, 16>& palette) : palette_(palette) {}

    // Works in two passes: each page row is stretched to the picture's width in lines, then each
    // output row is mixed from one or two of those lines. blend drops fractions in both passes, so
    // swapping them could change pixels.
    void draw(const Page& page, PictureRect rect, std::uint32_t* surface, int pitch) const {
        const int width = rect.width;
        if (width <= 0 || rect.height <= 0) return;
        const std::vector<Tap> columns = taps(rect.width, ScreenWidth);
        const std::vector<Tap> rows = taps(rect.height, ScreenHeight);
        std::vector<std::uint32_t> lines(static_cast<std::size_t>(width) * ScreenHeight);
        for (int row = 0; row < ScreenHeight; ++row) {
            const std::uint8_t* in = page.data() + row * ScreenWidth;
            std::uint32_t* line = lines.data() + static_cast<std::size_t>(row) * width;
            for (int x = 0; x < width; ++x) {
                const Tap tap = columns[static_cast<std::size_t>(x)];
                const std::uint32_t a = palette_[in[tap.first] & 15];
                // A full weight must not read the next pixel: for the last column that would
                // belong to the next row, or lie past the end of the page.
                line[x] =
                    tap.weight >= 256 ? a : blend(a, palette_[in[tap.first + 1] & 15], tap.weight);
            }
        }
        // The pitch counts bytes while rect counts pixels, so rows are stepped on a byte pointer
        // and rect.x is added after the cast back.
        auto* base = reinterpret_cast<std::uint8_t*>(surface);
        for (int y = 0; y < rect.height; ++y) {
            auto* out = reinterpret_cast<std::uint32_t*>(
                            base + static_cast<std::ptrdiff_t>(rect.y + y) * pitch) +
                        rect.x;
            const Tap tap = rows[static_cast<std::size_t>(y)];
            const std::uint32_t* a = lines.data() + static_cast<std::size_t>(tap.first) * width;
            // The last page row has no line after it, so a full weight copies the line without
            // forming b.
            if (tap.weight >= 256) {
                std::memcpy(out, a, static_cast<std::size_t>(width) * sizeof(std::uint32_t));
            } else {
                const std::uint32_t* b = a + width;
                for (int x = 0; x < width; ++x) out[x] = blend(a[x], b[x], tap.weight);
            }
        }
    }

private:
    // An output pixel takes weight / 256 of source pixel first and the rest from the one after it;
    // 256 means first alone.
    struct Tap {
        int first;
        int weight;
    };

    // Mixes two 8-bit lanes per multiplication. The mask leaves 8 free bits above each lane, and
    // as the weights add up to 256 a lane reaches at most 255 * 256 = 65280, which cannot spill
    // into its neighbour. Fractions are dropped: 255 and 0 at weight 128 give 127.
    static std::uint32_t blend(std::uint32_t a, std::uint32_t b, int weight) {
        if (weight >= 256) return a;
        const auto w = static_cast<std::uint32_t>(weight), v = 256u - w;
        const std::uint32_t even =
            (((a & 0x00FF00FFu) * w + (b & 0x00FF00FFu) * v) >> 8) & 0x00FF00FFu;
        // These lanes were shifted down by 8 before multiplying, so the products already sit in
        // place and need only the mask.
        const std::uint32_t odd =
            ((((a >> 8) & 0x00FF00FFu) * w + ((b >> 8) & 0x00FF00FFu) * v) & 0xFF00FF00u);
        return even | odd;
    }

    static std::vector<Tap> taps(int outputLength, int sourceLength) {
        std::vector<Tap> result(static_cast<std::size_t>(outputLength));
        for (int i = 0; i < outputLength; ++i) {
            // Below twice the source length there is no blending: each output pixel takes the
            // source pixel under its centre. With 240 rows from 200, output row 3 takes 7 * 200 /
            // 480 = 2.9, so row 2, the same as output row 2.
            if (outputLength < 2 * sourceLength) {
                const long long centre = (2LL * i + 1) * sourceLength / (2LL * outputLength);
                result[static_cast<std::size_t>(i)] = {static_cast<int>(centre), 256};
                continue;
            }
            // Measures in units where an output pixel is sourceLength wide and a source pixel
            // outputLength wide, so the edges are exact integers. With 720 rows from 200, output
            // row 3 spans 600 to 800 and crosses the boundary at 720: its weight is 120 * 256 /
            // 200 = 153, leaving 103 for the next row.
            const long long start = static_cast<long long>(i) * sourceLength;
            const long long end = start + sourceLength;
            const int first = static_cast<int>(start / outputLength);
            const long long boundary = static_cast<long long>(first + 1) * outputLength;
            int weight = 256;
            if (end > boundary && first + 1 < sourceLength)
                weight = static_cast<int>((boundary - start) * 256 / sourceLength);
            result[static_cast<std::size_t>(i)] = {first, weight};
        }
        return result;
    }

    std::array<std::uint32_t, 16> palette_;
};

// Every colour next to every other, across and down, so that every blend the
// scaler can make meets colours that differ in every lane.
Page noise() {
    Page page{};
    std::uint32_t state = 12345;
    for (auto& pixel : page) {
        state = state * 1664525u + 1013904223u;
        // Takes the top four bits, giving colours 0 to 15, because the low bits of a generator
        // that wraps at 2^32 repeat after short cycles. The fixed seed gives the same page in
        // every run.
        pixel = static_cast<std::uint8_t>(state >> 28);
    }
    return page;
}

Surface draw(const Page& page, int width, int height) {
    Surface surface(width, height);
    PictureScaler scaler(xrgbPalette());
    scaler.fit(fitPicture(width, height));
    scaler.draw(page, surface.pixels.data(), width * 4);
    return surface;
}

TEST(PictureScaler, EveryPagePixelShowsItsOwnColourAtItsBlockCentre) {
    const Page page = checkerboardOfPoints();
    const auto palette = xrgbPalette();
    for (auto [w, h] :
         {std::pair{320, 240}, {640, 480}, {960, 720}, {1000, 600}, {1920, 1080}, {333, 777}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const Surface s = draw(page, w, h);
        const PictureRect r = fitPicture(w, h);
        int wrong = 0;
        for (int row = 0; row < ScreenHeight; ++row)
            for (int column = 0; column < ScreenWidth; ++column) {
                // The middle of the block that the page pixel covers: at 960 wide, column 0 covers
                // x 0 to 2 and is read at x 1, clear of the blended seams.
                const int x = r.x + (2 * column + 1) * r.width / (2 * ScreenWidth);
                const int y = r.y + (2 * row + 1) * r.height / (2 * ScreenHeight);
                // Counts mismatches so that a broken scaler gives one failure per size rather than
                // one per page pixel.
                wrong += s.at(x, y) !=
                         palette[page[static_cast<std::size_t>(row * ScreenWidth + column)]];
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PictureScaler, RowsOfA4To3PictureAreEvenBlocksWithOneSoftSeamAtMost) {
    // One lit row: at 960 x 720 each page row is 3.6 window rows tall, so it
    // covers three whole rows and shares at most one row at each edge.
    Page page{};
    for (int column = 0; column < ScreenWidth; ++column) page[100 * ScreenWidth + column] = 15;
    const Surface s = draw(page, 960, 720);
    // Row 100 spans 360 to 363.6, so window rows 360 to 362 are pure white and row 363 is a blend.
    int full = 0, partial = 0;
    for (int y = 0; y < 720; ++y) {
        const std::uint32_t pixel = s.at(480, y);
        if (pixel == 0xFFFFFF)
            ++full;
        else if (pixel != 0)
            ++partial;
    }
    EXPECT_EQ(full, 3);
    EXPECT_LE(partial, 2);
}

TEST(PictureScaler, LeavesTheBorderAloneAndShrinksWithoutLosingTheFrame) {
    Page page{};
    page.fill(9);
    const Surface wide = draw(page, 1000, 600);  // pillarboxed: picture 800 x 600 at x 100
    // x 99 and 900 are the border columns next to the picture; 100 and 899 are its first and last
    // columns.
    EXPECT_EQ(wide.at(99, 300), 0xDEADBEEFu);
    EXPECT_EQ(wide.at(900, 300), 0xDEADBEEFu);
    EXPECT_EQ(wide.at(100, 0), xrgbPalette()[9]);
    EXPECT_EQ(wide.at(899, 599), xrgbPalette()[9]);

    // 40 x 30 is exactly 4:3, so the picture fills the surface and every pixel has to be written.
    const Surface tiny = draw(checkerboardOfPoints(), 40, 30);  // smaller than the page
    for (std::uint32_t pixel : tiny.pixels) ASSERT_NE(pixel, 0xDEADBEEFu);
}

TEST(PictureScaler, DrawsTheSamePixelsAsThePlainWeighting) {
    struct Case {
        const char* name;
        int width, height;
        // The picture's place when it is not the fitted one: a stretch on one axis only.
        std::optional<PictureRect> rect = std::nullopt;
    };
    // Several sizes sit around 640 across and 400 down, where the reference changes from picking
    // one pixel to blending two. The cases with their own rectangle put the axes on different
    // sides of that change, so that one blends while the other does not.
    const Case cases[] = {
        {"one pixel", 1, 1},
        {"three by two", 3, 2},
        {"tiny", 40, 30},
        {"one pixel short of the page", 319, 199},
        {"the page's own size", 320, 200},
        {"single frame", 320, 240},
        {"one pixel past a frame", 321, 241},
        {"just below double", 639, 399},
        {"just below double frame", 639, 479},
        {"double frame", 640, 480},
        {"one pixel past double", 641, 481},
        {"tall and narrow", 333, 777},
        {"thin column", 7, 3000},
        {"thin row", 3000, 7},
        {"start window", 960, 720},
        {"pillarboxed", 1000, 600},
        {"odd both ways", 1001, 751},
        {"laptop", 1366, 768},
        {"full HD", 1920, 1080},
        {"QHD", 2560, 1440},
        {"4K", 3840, 2160},
        {"odd near 4K", 3839, 2161},
        {"stretched across only", 1300, 300, PictureRect{7, 50, 1283, 200}},
        {"stretched down only", 400, 1300, PictureRect{40, 3, 320, 1291}},
        {"shrunk across, enlarged down", 300, 900, PictureRect{0, 1, 299, 897}},
    };
    const auto palette = xrgbPalette();
    const ReferenceScaler reference(palette);
    for (const Page& page : {noise(), checkerboardOfPoints()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ": " << c.width << " x " << c.height);
            const PictureRect rect = c.rect.value_or(fitPicture(c.width, c.height));
            // A pitch wider than the surface, as a window surface may have.
            const int stride = c.width + 3;
            std::vector<std::uint32_t> expected(static_cast<std::size_t>(stride * c.height),
                                                0xDEADBEEF);
            // Both buffers start out identical, and the comparison covers the border and the
            // padding too, so a write outside rect counts as a mismatch.
            std::vector<std::uint32_t> actual = expected;
            reference.draw(page, rect, expected.data(), stride * 4);
            PictureScaler scaler(palette);
            scaler.fit(rect);
            scaler.draw(page, actual.data(), stride * 4);
            // Counts all differing pixels but keeps the index of the first, which the message
            // turns into a column and a row by the stride.
            int wrong = 0;
            std::size_t first = 0;
            for (std::size_t i = 0; i < expected.size(); ++i)
                if (expected[i] != actual[i] && wrong++ == 0) first = i;
            EXPECT_EQ(wrong, 0) << "first at (" << first % stride << ", " << first / stride
                                << "): expected " << std::hex << expected[first] << ", got "
                                << actual[first];
        }
    }
}

}  // namespace
}  // namespace rays
