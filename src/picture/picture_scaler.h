#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "picture/picture_fit.h"
#include "seam/page.h"

namespace rays {

// Scales the 320 x 200 page of colour numbers into a 32-bit window surface.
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
//
// A frame costs about one copy of the picture. Each distinct window row - a
// page row's, or a softened row between two page rows - is built once into a
// line and copied down the window rows that show it. A line is built a run of
// like page pixels at a time: one colour looked up in the 16-entry palette,
// laid down across the run's whole width. Blending two pixels of one colour
// gives that colour again, exactly, so only the pixel where a run ends and a
// different colour begins is ever blended.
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
    // How one axis is scaled. The output pixels [start[c], start[c + 1])
    // take their colour from source pixel c; the last of them takes
    // `endWeight[c]` / 256 of it and the rest from pixel c + 1 (256: all of
    // it).
    struct Axis {
        std::vector<int> start;
        std::vector<int> endWeight;
    };
    // The window rows that show one line: `count` rows from page row `first`,
    // blended with the row below by `weight` / 256 when under 256.
    struct RowRun {
        int first;
        int weight;
        int count;
    };
    static Axis axis(int outputLength, int sourceLength);
    static std::vector<RowRun> rowRuns(const Axis& rows);

    // Builds the line of page row `upper` blended with `lower` by `weight`
    // (`lower` unused at 256), a run of like page pixels at a time or, for a
    // dense picture, one page pixel at a time, which gives the same pixels
    // without the looking; returns the number of runs.
    enum class Runs { LikePixels, SinglePixels };
    template <Runs runs>
    int buildLine(const std::uint8_t* upper, const std::uint8_t* lower, int weight);

    std::array<std::uint32_t, 16> palette_;
    PictureRect rect_{0, 0, 0, 0};
    Axis columns_;
    std::vector<RowRun> rows_;
    std::vector<std::uint32_t> line_;  // one window row, with room to store past its end
};

}  // namespace rays
