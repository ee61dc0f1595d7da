#include "terminal/pixel_picture.h"

#include <algorithm>

namespace rays {

namespace {

// The page pixels [first, last) that output pixel i of `size` covers, on an
// axis of `source` page pixels: one page pixel when enlarging (the one whose
// block holds it), all it covers when shrinking.
struct Span {
    int first;
    int last;
};

Span spanOf(int i, int size, int source) {
    const int first = static_cast<int>(static_cast<long long>(i) * source / size);
    const int end = static_cast<int>(static_cast<long long>(i + 1) * source / size);
    return {first, std::max(first + 1, end)};
}

}  // namespace

std::optional<PixelPlacement> placePixelPicture(TerminalSize cells, PixelSize pixels,
                                                std::optional<PixelSize> largest) {
    if (cells.cols <= 0 || cells.rows <= 1 || pixels.width < cells.cols ||
        pixels.height < cells.rows)
        return std::nullopt;
    PixelPlacement place;
    place.cell = {pixels.width / cells.cols, pixels.height / cells.rows};
    // Whole cells only: pixels beyond them (a window a few pixels wider than
    // its cells) belong to no cell, and no clear paints them black.
    const int areaWidth = cells.cols * place.cell.width;
    const int areaHeight = (cells.rows - 1) * place.cell.height;
    int boxWidth = areaWidth, boxHeight = areaHeight;
    if (largest && largest->width > 0 && largest->height > 0) {
        boxWidth = std::min(boxWidth, largest->width);
        boxHeight = std::min(boxHeight, largest->height);
    }
    PictureRect picture = fitPicture(boxWidth, boxHeight);
    if (picture.width <= 0 || picture.height <= 0) return std::nullopt;
    picture.x = (areaWidth - picture.width) / 2;
    picture.y = (areaHeight - picture.height) / 2;
    place.picture = picture;
    place.col = picture.x / place.cell.width;
    place.row = picture.y / place.cell.height;
    return place;
}

void scalePicture(const Page& page, int width, int height, ScaledPicture& out) {
    out.width = width;
    out.height = height;
    out.lines.clear();
    out.lineOfRow.assign(static_cast<std::size_t>(height), 0);
    std::vector<Span> columns(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        columns[static_cast<std::size_t>(x)] = spanOf(x, width, ScreenWidth);

    Span previous{-1, -1};
    int line = -1;
    for (int y = 0; y < height; ++y) {
        const Span rows = spanOf(y, height, ScreenHeight);
        if (rows.first != previous.first || rows.last != previous.last) {
            previous = rows;
            ++line;
            out.lines.resize(static_cast<std::size_t>(line + 1) * static_cast<std::size_t>(width));
            std::uint8_t* into = out.lines.data() + static_cast<std::size_t>(line) * width;
            for (int x = 0; x < width; ++x) {
                const Span cols = columns[static_cast<std::size_t>(x)];
                std::uint8_t colour = 0;
                for (int r = rows.first; r < rows.last; ++r)
                    for (int c = cols.first; c < cols.last; ++c)
                        colour = std::max<std::uint8_t>(
                            colour, page[static_cast<std::size_t>(r) * ScreenWidth + c] & 15);
                into[x] = colour;
            }
        }
        out.lineOfRow[static_cast<std::size_t>(y)] = line;
    }
}

}  // namespace rays
