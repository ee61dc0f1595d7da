#include "neutral/picture_scaler.h"

#include <cstring>

namespace rays {

namespace {
// Blends two 32-bit pixels lane by lane: `weight` / 256 of a, the rest of b.
// Works for any layout with four 8-bit lanes, whatever order they are in.
inline std::uint32_t blend(std::uint32_t a, std::uint32_t b, int weight) {
    if (weight >= 256) return a;
    const auto w = static_cast<std::uint32_t>(weight), v = 256u - w;
    const std::uint32_t evenLanes = (((a & 0x00FF00FFu) * w + (b & 0x00FF00FFu) * v) >> 8) &
                                    0x00FF00FFu;
    const std::uint32_t oddLanes = ((((a >> 8) & 0x00FF00FFu) * w + ((b >> 8) & 0x00FF00FFu) * v) &
                                    0xFF00FF00u);
    return evenLanes | oddLanes;
}
}  // namespace

std::vector<PictureScaler::Tap> PictureScaler::taps(int outputLength, int sourceLength) {
    std::vector<Tap> result(static_cast<std::size_t>(outputLength));
    for (int i = 0; i < outputLength; ++i) {
        if (outputLength < 2 * sourceLength) {
            // Below twice the size a source pixel may cover no whole output
            // pixel at all, and weighting would only smear it: take the
            // source pixel under the output pixel's centre instead.
            const long long centre = (2LL * i + 1) * sourceLength / (2LL * outputLength);
            result[static_cast<std::size_t>(i)] = {static_cast<int>(centre), 256};
            continue;
        }
        // In units of 1/outputLength of a source pixel, output pixel i
        // covers [i * sourceLength, (i + 1) * sourceLength): at most one
        // source pixel boundary lies inside it.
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

void PictureScaler::fit(PictureRect rect) {
    if (rect == rect_) return;
    rect_ = rect;
    columns_ = taps(rect.width, ScreenWidth);
    rows_ = taps(rect.height, ScreenHeight);
    lines_.assign(static_cast<std::size_t>(rect.width) * ScreenHeight, 0);
}

void PictureScaler::draw(const Page& page, std::uint32_t* surface, int pitch) {
    const int width = rect_.width;
    if (width <= 0 || rect_.height <= 0) return;
    for (int row = 0; row < ScreenHeight; ++row) {
        const std::uint8_t* in = page.data() + row * ScreenWidth;
        std::uint32_t* line = lines_.data() + static_cast<std::size_t>(row) * width;
        for (int x = 0; x < width; ++x) {
            const Tap tap = columns_[static_cast<std::size_t>(x)];
            const std::uint32_t a = palette_[in[tap.first] & 15];
            line[x] = tap.weight >= 256 ? a : blend(a, palette_[in[tap.first + 1] & 15], tap.weight);
        }
    }
    auto* base = reinterpret_cast<std::uint8_t*>(surface);
    for (int y = 0; y < rect_.height; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(base + static_cast<std::ptrdiff_t>(rect_.y + y) * pitch) +
                    rect_.x;
        const Tap tap = rows_[static_cast<std::size_t>(y)];
        const std::uint32_t* a = lines_.data() + static_cast<std::size_t>(tap.first) * width;
        if (tap.weight >= 256) {
            std::memcpy(out, a, static_cast<std::size_t>(width) * sizeof(std::uint32_t));
        } else {
            const std::uint32_t* b = a + width;
            for (int x = 0; x < width; ++x) out[x] = blend(a[x], b[x], tap.weight);
        }
    }
}

}  // namespace rays
