// The window rows a change of page rows reaches, held to the real scaler:
// every window row outside the spans is the same in the pictures of both
// pages, at heights below, at and above twice the page's, and the spans are
// no wider than the changed rows' own blocks.

#include "windows/changed_rows.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "picture/picture_scaler.h"
#include "random_page.h"

namespace rays::test {
namespace {

// `page` with the given rows changed, every pixel of them.
Page withRowsChanged(Page page, const std::vector<int>& rows) {
    for (const int row : rows)
        for (int x = 0; x < ScreenWidth; ++x) {
            auto& pixel = page[static_cast<std::size_t>(row * ScreenWidth + x)];
            pixel = static_cast<std::uint8_t>((pixel + 1 + x % 15) % 16);
        }
    return page;
}

std::vector<std::uint32_t> picture(const Page& page, int width, int height, PictureRect rect) {
    std::array<std::uint32_t, 16> palette{};
    for (int colour = 0; colour < 16; ++colour) {
        const Rgb c = paletteColour(colour);
        palette[static_cast<std::size_t>(colour)] =
            (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | std::uint32_t{c.b};
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    PictureScaler scaler(palette);
    scaler.fit(rect);
    scaler.draw(page, pixels.data(), width * 4);
    return pixels;
}

bool inSpans(const std::vector<RowSpan>& spans, int row) {
    for (const RowSpan& span : spans)
        if (row >= span.top && row < span.bottom) return true;
    return false;
}

struct ChangeCase {
    const char* name;
    std::vector<int> rows;
};

const ChangeCase ChangeCases[] = {
    {"the top row", {0}},
    {"the bottom row", {199}},
    {"one row inside", {101}},
    {"two rows side by side", {57, 58}},
    {"rows one apart", {10, 12}},
    {"scattered rows and a band", {3, 4, 9, 40, 120, 121, 122, 123, 124, 125, 198}},
};

const int Heights[] = {150, 199, 200, 240, 333, 399, 400, 401, 480, 500, 720, 1080};

TEST(ChangedRows, EveryRowOutsideTheSpansIsTheSameInBothPictures) {
    const Page before = randomPage(7);
    for (const int height : Heights) {
        const int width = (height * 4 + 2) / 3, top = 3;
        const PictureRect rect{0, top, width, height};
        for (const ChangeCase& c : ChangeCases) {
            const std::string what = std::string(c.name) + " at height " + std::to_string(height);
            const Page after = withRowsChanged(before, c.rows);
            const auto a = picture(before, width, height + 2 * top, rect);
            const auto b = picture(after, width, height + 2 * top, rect);
            std::vector<RowSpan> spans;
            changedRows(before, after, rect, 1, spans);
            int spanned = 0;
            for (const RowSpan& span : spans) {
                EXPECT_GE(span.top, rect.y) << what;
                EXPECT_LE(span.bottom, rect.y + rect.height) << what;
                EXPECT_LT(span.top, span.bottom) << what;
                spanned += span.bottom - span.top;
            }
            for (int y = 0; y < height + 2 * top; ++y) {
                if (inSpans(spans, y)) continue;
                const auto at = static_cast<std::size_t>(y) * width;
                const bool same =
                    std::equal(a.begin() + at, a.begin() + at + width, b.begin() + at);
                EXPECT_TRUE(same) << what << ": window row " << y << " differs outside the spans";
            }
            // Each changed page row's own block of window rows, and a row
            // blended with its neighbour at each end: no more.
            const int block = (height + ScreenHeight - 1) / ScreenHeight;
            EXPECT_LE(spanned, static_cast<int>(c.rows.size()) * (block + 2)) << what;
        }
    }
}

TEST(ChangedRows, LikePagesHaveNoneAndNearSpansAreJoined) {
    const PictureRect rect{0, 0, 640, 480};  // 2.4 window rows a page row
    const Page before = randomPage(11);
    std::vector<RowSpan> spans{{1, 2}};
    changedRows(before, before, rect, 4, spans);
    EXPECT_TRUE(spans.empty());

    // Page rows 10 and 12 reach window rows [24, 27) and [28, 32): one apart.
    const Page after = withRowsChanged(before, {10, 12});
    changedRows(before, after, rect, 1, spans);
    EXPECT_EQ(spans, (std::vector<RowSpan>{{24, 27}, {28, 32}}));
    changedRows(before, after, rect, 2, spans);
    EXPECT_EQ(spans, (std::vector<RowSpan>{{24, 32}}));
}

}  // namespace
}  // namespace rays::test
