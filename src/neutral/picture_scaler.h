#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "seam/page.h"
#include "neutral/picture_fit.h"

namespace rays {

// Scales the 320 x 200 page of colour numbers into a 32-bit window surface.
//
// The pipeline of one presented frame: colour numbers -> the palette in the
// surface's own pixel format (the only place colours are looked up) -> each
// source row scaled across into a line of the picture's width -> each window
// row copied from one such line, or blended from two -> the window surface,
// which SDL hands to the display server as it stands.
//
// Every output pixel takes the source pixels it covers, weighted by how much
// of it each covers. Enlarging, that makes every source pixel an even block
// of whole window pixels, with at most one softened row or column where a
// block boundary falls inside a window pixel: the picture stays crisp, yet
// its rows keep even heights at the 1.2:1 pixel shape, where plain nearest
// neighbour would make every fifth row taller. (It is what a whole-number
// nearest-neighbour prescale followed by one smooth scale gives, done in one
// pass on the CPU, which costs far less than a software renderer's two.)
// Below twice the page's size on an axis, where a block could be less than
// one whole window pixel, a window pixel shows the source pixel under its
// centre.
class PictureScaler {
public:
    // The 16 palette colours as the surface stores them: four 8-bit lanes.
    explicit PictureScaler(const std::array<std::uint32_t, 16>& palette) : palette_(palette) {}

    // The picture's place in a surface of the given size.
    void fit(PictureRect rect);

    // Draws the page into the picture's rectangle of `surface` (rows `pitch`
    // bytes apart). The border is left alone: the caller fills it once.
    void draw(const Page& page, std::uint32_t* surface, int pitch);

private:
    // Where output pixel i takes its colour: source pixel `first` with the
    // weight `weight` out of 256, and `first + 1` with the rest.
    struct Tap {
        int first;
        int weight;
    };
    static std::vector<Tap> taps(int outputLength, int sourceLength);

    std::array<std::uint32_t, 16> palette_;
    PictureRect rect_{0, 0, 0, 0};
    std::vector<Tap> columns_, rows_;
    std::vector<std::uint32_t> lines_;  // 200 source rows scaled across
};

}  // namespace rays
