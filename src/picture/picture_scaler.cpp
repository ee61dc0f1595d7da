#include "picture/picture_scaler.h"

#include <algorithm>
#include <cstring>

namespace rays {

namespace {

// Blends two 32-bit pixels lane by lane: `weight` / 256 of a, the rest of b.
// Works for any layout with four 8-bit lanes, whatever order they are in.
// Two lanes share one 32-bit product: each lane's a * w + b * (256 - w) is at
// most 255 * 256, so it never carries into the next. For a == b it gives a.
inline std::uint32_t blend(std::uint32_t a, std::uint32_t b, int weight) {
    if (weight >= 256) return a;
    const auto w = static_cast<std::uint32_t>(weight), v = 256u - w;
    const std::uint32_t evenLanes =
        (((a & 0x00FF00FFu) * w + (b & 0x00FF00FFu) * v) >> 8) & 0x00FF00FFu;
    const std::uint32_t oddLanes =
        ((((a >> 8) & 0x00FF00FFu) * w + ((b >> 8) & 0x00FF00FFu) * v) & 0xFF00FF00u);
    return evenLanes | oddLanes;
}

// Runs are laid down this many pixels at a time, whole stores of a fixed size
// that the compiler makes a few vector stores; the last one runs past the
// run, into the next run (laid down after it) or the line's spare room.
constexpr int StoreWidth = 8;

// A line of more runs than this is built a page pixel at a time.
constexpr int DenseLine = ScreenWidth * 3 / 4;

inline void layDown(std::uint32_t* out, std::uint32_t pixel, int count) {
    for (int done = 0; done < count; done += StoreWidth)
        for (int i = 0; i < StoreWidth; ++i) out[done + i] = pixel;
}

// The end of the run of pixels like row[from] (and, for two rows, like
// lower[from] too). Where pixels differ from their neighbours, as in a dense
// picture, one look at the next pixel settles it; a long run is skipped 8
// bytes at a time.
inline int runEnd(const std::uint8_t* row, int from) {
    const std::uint8_t colour = row[from];
    int end = from + 1;
    if (end == ScreenWidth || row[end] != colour) return end;
    const std::uint64_t all = 0x0101010101010101ull * colour;
    for (std::uint64_t word; end + 8 <= ScreenWidth; end += 8) {
        std::memcpy(&word, row + end, 8);
        if (word != all) break;
    }
    while (end < ScreenWidth && row[end] == colour) ++end;
    return end;
}

inline int runEnd(const std::uint8_t* upper, const std::uint8_t* lower, int from) {
    const std::uint8_t up = upper[from], down = lower[from];
    int end = from + 1;
    if (end == ScreenWidth || upper[end] != up || lower[end] != down) return end;
    const std::uint64_t allUp = 0x0101010101010101ull * up;
    const std::uint64_t allDown = 0x0101010101010101ull * down;
    for (std::uint64_t a, b; end + 8 <= ScreenWidth; end += 8) {
        std::memcpy(&a, upper + end, 8);
        std::memcpy(&b, lower + end, 8);
        if ((a ^ allUp) | (b ^ allDown)) break;
    }
    while (end < ScreenWidth && upper[end] == up && lower[end] == down) ++end;
    return end;
}

}  // namespace

PictureScaler::Axis PictureScaler::axis(int outputLength, int sourceLength) {
    Axis result{std::vector<int>(static_cast<std::size_t>(sourceLength) + 1, outputLength),
                std::vector<int>(static_cast<std::size_t>(sourceLength), 256)};
    // Output pixels come in order of their source pixel; a source pixel that
    // no output pixel shows starts where the next one does.
    int next = 0;
    for (int i = 0; i < outputLength; ++i) {
        int first;
        int weight = 256;
        if (outputLength < 2 * sourceLength) {
            // Below twice the size a source pixel may cover no whole output
            // pixel at all, and weighting would only smear it: take the
            // source pixel under the output pixel's centre instead.
            first = static_cast<int>((2LL * i + 1) * sourceLength / (2LL * outputLength));
        } else {
            // In units of 1/outputLength of a source pixel, output pixel i
            // covers [i * sourceLength, (i + 1) * sourceLength): at most one
            // source pixel boundary lies inside it, and only as its last.
            const long long start = static_cast<long long>(i) * sourceLength;
            const long long end = start + sourceLength;
            first = static_cast<int>(start / outputLength);
            const long long boundary = static_cast<long long>(first + 1) * outputLength;
            if (end > boundary && first + 1 < sourceLength)
                weight = static_cast<int>((boundary - start) * 256 / sourceLength);
        }
        for (; next <= first; ++next) result.start[static_cast<std::size_t>(next)] = i;
        result.endWeight[static_cast<std::size_t>(first)] = weight;
    }
    return result;
}

std::vector<PictureScaler::RowRun> PictureScaler::rowRuns(const Axis& rows) {
    std::vector<RowRun> result;
    for (int row = 0; row + 1 < static_cast<int>(rows.start.size()); ++row) {
        const int begin = rows.start[static_cast<std::size_t>(row)];
        const int end = rows.start[static_cast<std::size_t>(row) + 1];
        const int weight = rows.endWeight[static_cast<std::size_t>(row)];
        const int whole = end - begin - (weight < 256 ? 1 : 0);
        if (whole > 0) result.push_back({row, 256, whole});
        if (weight < 256) result.push_back({row, weight, 1});
    }
    return result;
}

void PictureScaler::fit(PictureRect rect) {
    if (rect == rect_) return;
    rect_ = rect;
    if (rect.width <= 0 || rect.height <= 0) return;
    columns_ = axis(rect.width, ScreenWidth);
    rows_ = rowRuns(axis(rect.height, ScreenHeight));
    line_.assign(static_cast<std::size_t>(rect.width + StoreWidth), 0);
}

template <PictureScaler::Runs runs>
int PictureScaler::buildLine(const std::uint8_t* upper, const std::uint8_t* lower, int weight) {
    std::uint32_t* line = line_.data();
    const int* start = columns_.start.data();
    const int* endWeight = columns_.endWeight.data();
    int count = 0;
    for (int column = 0; column < ScreenWidth; ++count) {
        int end = column + 1;
        if constexpr (runs == Runs::LikePixels)
            end = weight >= 256 ? runEnd(upper, column) : runEnd(upper, lower, column);
        const std::uint32_t up = palette_[upper[column] & 15];
        const std::uint32_t pixel =
            weight >= 256 ? up : blend(up, palette_[lower[column] & 15], weight);
        layDown(line + start[column], pixel, start[end] - start[column]);
        // The run's last output pixel may reach into the next run's colour:
        // blended across first, then down, as each page row alone would be.
        const int last = end - 1;
        if (endWeight[last] < 256 && end < ScreenWidth) {
            const int across = endWeight[last];
            std::uint32_t value = blend(up, palette_[upper[end] & 15], across);
            if (weight < 256)
                value = blend(value,
                              blend(palette_[lower[last] & 15], palette_[lower[end] & 15], across),
                              weight);
            line[start[end] - 1] = value;
        }
        column = end;
    }
    return count;
}

void PictureScaler::draw(const Page& page, std::uint32_t* surface, int pitch) {
    if (rect_.width <= 0 || rect_.height <= 0) return;
    const std::size_t lineBytes = static_cast<std::size_t>(rect_.width) * sizeof(std::uint32_t);
    auto* out = reinterpret_cast<std::uint8_t*>(surface + rect_.x) +
                static_cast<std::ptrdiff_t>(rect_.y) * pitch;
    // The page rows the line holds, to build it again only when they differ.
    const std::uint8_t* builtUpper = nullptr;
    const std::uint8_t* builtLower = nullptr;
    int builtWeight = 0;
    int lastRuns = 0;
    for (const RowRun& run : rows_) {
        const std::uint8_t* upper = page.data() + run.first * ScreenWidth;
        const std::uint8_t* lower = upper + ScreenWidth;
        int weight = run.weight;
        // Two like rows blend to the one row.
        if (weight < 256 && std::memcmp(upper, lower, ScreenWidth) == 0) weight = 256;
        if (weight >= 256) lower = upper;
        const bool same = builtUpper && weight == builtWeight &&
                          std::memcmp(upper, builtUpper, ScreenWidth) == 0 &&
                          std::memcmp(lower, builtLower, ScreenWidth) == 0;
        if (!same) {
            // Where the last line had hardly a run of two alike, looking for runs
            // costs more than it saves.
            if (lastRuns > DenseLine)
                lastRuns = buildLine<Runs::SinglePixels>(upper, lower, weight);
            else
                lastRuns = buildLine<Runs::LikePixels>(upper, lower, weight);
            builtUpper = upper;
            builtLower = lower;
            builtWeight = weight;
        }
        for (int i = 0; i < run.count; ++i, out += pitch) std::memcpy(out, line_.data(), lineBytes);
    }
}

}  // namespace rays
