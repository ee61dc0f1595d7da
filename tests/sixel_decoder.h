#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rays::test {

// Just enough of a sixel reader to check what an encoder wrote: the raster
// attributes, colour registers in RGB percent, selecting, repeats, graphics
// carriage return and new line. Each pixel keeps the register last painted
// over it (-1: never painted), as a terminal paints. Faults (an unknown byte,
// a pixel past the raster, no ST) are counted, not forgiven.
struct DecodedSixel {
    int width = 0;
    int height = 0;
    std::vector<int> pixels;
    std::array<std::array<int, 3>, 256> percent{};  // per register, -1: never set
    int faults = 0;

    int at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline DecodedSixel decodeSixel(std::string_view bytes) {
    DecodedSixel d;
    for (auto& p : d.percent) p = {-1, -1, -1};
    const auto q = bytes.find('q');
    if (!bytes.starts_with("\x1bP") || q == std::string_view::npos || !bytes.ends_with("\x1b\\")) {
        d.faults = 1;
        return d;
    }
    std::string_view body = bytes.substr(q + 1, bytes.size() - q - 3);
    std::size_t at = 0;
    auto number = [&]() {
        int value = 0;
        while (at < body.size() && body[at] >= '0' && body[at] <= '9')
            value = value * 10 + (body[at++] - '0');
        return value;
    };
    auto numbers = [&]() {
        std::vector<int> values{number()};
        while (at < body.size() && body[at] == ';') {
            ++at;
            values.push_back(number());
        }
        return values;
    };
    int x = 0, band = 0, colour = 0;
    auto paint = [&](int bits, int count) {
        for (int i = 0; i < count; ++i, ++x)
            for (int r = 0; r < 6; ++r) {
                if (!(bits & (1 << r))) continue;
                const int y = band * 6 + r;
                if (x >= d.width || y >= d.height) {
                    ++d.faults;
                    continue;
                }
                d.pixels[static_cast<std::size_t>(y) * d.width + x] = colour;
            }
    };
    while (at < body.size()) {
        const char c = body[at++];
        if (c == '"') {
            const auto v = numbers();
            if (v.size() != 4) ++d.faults;
            d.width = v.size() > 2 ? v[2] : 0;
            d.height = v.size() > 3 ? v[3] : 0;
            d.pixels.assign(static_cast<std::size_t>(d.width) * d.height, -1);
        } else if (c == '#') {
            const auto v = numbers();
            colour = v[0];
            if (v.size() == 5 && v[1] == 2)
                d.percent[static_cast<std::size_t>(colour & 255)] = {v[2], v[3], v[4]};
            else if (v.size() != 1)
                ++d.faults;
        } else if (c == '!') {
            const int count = number();
            if (at >= body.size() || body[at] < '?' || body[at] > '~') {
                ++d.faults;
                continue;
            }
            paint(body[at++] - '?', count);
        } else if (c == '$') {
            x = 0;
        } else if (c == '-') {
            x = 0;
            ++band;
        } else if (c >= '?' && c <= '~') {
            paint(c - '?', 1);
        } else {
            ++d.faults;
        }
    }
    return d;
}

}  // namespace rays::test
