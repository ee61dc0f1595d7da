#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "picture/picture_fit.h"
#include "seam/page.h"
#include "terminal/braille_picture.h"

namespace rays {

// The picture in the terminal's own pixels, for terminals that can show them
// (kitty's graphics, sixel): pure arithmetic, free of any protocol.

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// Where the picture goes among the terminal's pixels, counted from the top
// left of its text area.
struct PixelPlacement {
    PictureRect picture;  // the 4:3 picture itself
    PixelSize cell;       // one cell's pixels
    int col = 0;          // the cell that holds the picture's top left pixel
    int row = 0;
    bool operator==(const PixelPlacement&) const = default;
    // The picture's top left inside that cell.
    int offsetX() const { return picture.x - col * cell.width; }
    int offsetY() const { return picture.y - row * cell.height; }
};

// The largest 4:3 picture, in whole pixels, within the terminal's cells (the
// pixel area cut to whole cells) less their last row (where a cursor left below an image would
// scroll the screen), and within `largest` when the terminal has a limit;
// centred in that area, on black. None when the area holds no cell or no
// pixel.
std::optional<PixelPlacement> placePixelPicture(TerminalSize cells, PixelSize pixels,
                                                std::optional<PixelSize> largest = std::nullopt);

// The page scaled to the picture's size in colour numbers. Each page pixel
// becomes a block of whole terminal pixels (3 or 4 rows tall at 720, as in
// the window), all of its own colour: no blending, so the terminal shows the
// palette's colours exactly. A picture smaller than the page on an axis
// takes, for each terminal pixel, the brightest-numbered of the page pixels
// it covers, so lone lit points never vanish.
//
// Rows repeat: the scaled picture keeps each distinct row once.
struct ScaledPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> lines;  // the distinct rows, `width` colour numbers each
    std::vector<int> lineOfRow;       // for each of the `height` rows, its line

    const std::uint8_t* row(int y) const {
        return lines.data() + static_cast<std::size_t>(lineOfRow[static_cast<std::size_t>(y)]) *
                                  static_cast<std::size_t>(width);
    }
};

// Reuses `out`'s storage.
void scalePicture(const Page& page, int width, int height, ScaledPicture& out);

}  // namespace rays
