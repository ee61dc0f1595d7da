// sixel-cheapest: the yardstick for the size of the program's sixels
// (scripts/measure-pacing.py): each animation page's sixel from the
// cheapest encoder written for it, apart from the program's own.
//
//   sixel-cheapest WIDTH HEIGHT PAD_LEFT PAD_TOP
//
// prints one line per page 1 to 6: its bytes, from DCS to ST. For each band
// of six rows it tries every way of painting it that sixel allows without
// loss: each colour of the band as the one laid down first over the whole
// width, or none, and then every other colour's own pixels, runs of like
// sixels as "!n" where shorter, the empty end of a pass left out, and keeps
// the shortest. The colour registers of the colours used, in percent.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/start_up.h"
#include "scripted/scripted_platform.h"
#include "terminal/pixel_picture.h"

namespace {

// Strings are added to piece by piece: GCC 12 at -O3 takes "!" + std::to_string(n) for an
// overlapping copy (-Wrestrict) that cannot happen.
void run(std::string& out, char sixel, int count) {
    std::string counted = "!";
    counted += std::to_string(count);
    counted += sixel;
    if (counted.size() < static_cast<std::size_t>(count))
        out += counted;
    else
        out.append(static_cast<std::size_t>(count), sixel);
}

// One colour's pass over the band: the sixels, the empty end dropped.
std::string pass(const std::vector<std::array<std::uint8_t, 6>>& columns, int rows, int colour,
                 bool everyPixel) {
    std::string sixels;
    for (const auto& column : columns) {
        int bits = 0;
        for (int r = 0; r < rows; ++r)
            if (everyPixel || column[static_cast<std::size_t>(r)] == colour) bits |= 1 << r;
        sixels += static_cast<char>('?' + bits);
    }
    while (!sixels.empty() && sixels.back() == '?') sixels.pop_back();
    std::string out;
    for (std::size_t at = 0; at < sixels.size();) {
        std::size_t end = at;
        while (end < sixels.size() && sixels[end] == sixels[at]) ++end;
        run(out, sixels[at], static_cast<int>(end - at));
        at = end;
    }
    return out;
}

std::string cheapest(const rays::ScaledPicture& picture, int padLeft, int padTop) {
    const int width = padLeft + picture.width, height = padTop + picture.height;
    std::array<bool, 16> used{};
    if (padLeft || padTop) used[0] = true;
    for (const std::uint8_t c : picture.lines) used[c] = true;
    std::string out = "\x1bP9;1q\"1;1;";
    out += std::to_string(width);
    out += ';';
    out += std::to_string(height);
    for (int c = 0; c < 16; ++c) {
        if (!used[static_cast<std::size_t>(c)]) continue;
        const rays::Rgb rgb = rays::paletteColour(c);
        out += '#';
        out += std::to_string(c);
        out += ";2";
        for (const int component : {rgb.r, rgb.g, rgb.b}) {
            out += ';';
            out += std::to_string((component * 100 + 127) / 255);
        }
    }
    for (int top = 0; top < height; top += 6) {
        const int rows = std::min(6, height - top);
        std::vector<std::array<std::uint8_t, 6>> columns(static_cast<std::size_t>(width));
        std::array<bool, 16> present{};
        for (int r = 0; r < rows; ++r) {
            const int y = top + r - padTop;
            for (int x = 0; x < width; ++x) {
                const std::uint8_t c = (y < 0 || x < padLeft) ? 0 : picture.row(y)[x - padLeft];
                columns[static_cast<std::size_t>(x)][static_cast<std::size_t>(r)] = c;
                present[c] = true;
            }
        }
        std::string best;
        for (int background = -1; background < 16; ++background) {
            if (background >= 0 && !present[static_cast<std::size_t>(background)]) continue;
            std::string band;
            if (background >= 0) {
                band = '#';
                band += std::to_string(background);
                band += pass(columns, rows, background, true);
            }
            for (int c = 0; c < 16; ++c) {
                if (c == background || !present[static_cast<std::size_t>(c)]) continue;
                if (!band.empty()) band += '$';
                band += '#';
                band += std::to_string(c);
                band += pass(columns, rows, c, false);
            }
            if (best.empty() || band.size() < best.size()) best = band;
        }
        if (top > 0) out += '-';
        out += best;
    }
    return out + "\x1b\\";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: sixel-cheapest WIDTH HEIGHT PAD_LEFT PAD_TOP\n");
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    const int padLeft = std::atoi(argv[3]), padTop = std::atoi(argv[4]);
    rays::ScriptedPlatform platform;
    auto demo = std::make_unique<rays::Demo>(platform);
    rays::startUp(*demo);
    rays::drawFigureSet(*demo);
    for (int page = 1; page <= 6; ++page) {
        rays::ScaledPicture scaled;
        rays::scalePicture(demo->display.page(page), width, height, scaled);
        std::printf("%zu\n", cheapest(scaled, padLeft, padTop).size());
    }
    return 0;
}
