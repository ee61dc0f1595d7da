/*
 * Turns a scaled picture into sixel text: the size, the colour registers, then bands of up to six
 * rows from the top down. For each band appendSixel counts the pixels of every colour, fills the
 * band with the commonest, and has appendPass draw each other colour present. Band hides the
 * padding from that pass by answering colour 0 for it, and the counts include the padding in the
 * same way, so the two must stay in step.
 */
#include "terminal/sixel_encoder.h"

#include <array>
#include <charconv>

#include "seam/page.h"

namespace rays {

namespace {

constexpr int BandRows = 6;

void appendNumber(std::string& out, int value) {
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// "!n" costs as much as three sixels, so a run pays from four.
void appendRun(std::string& out, char sixel, int count) {
    if (count >= 4) {
        out += '!';
        appendNumber(out, count);
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

// Adding 127 before the division rounds to the nearest percent: 170 gives 17127 / 255 = 67.
int percent(int value) { return (value * 100 + 127) / 255; }

// One band's rows: the colour numbers of row r at column x (pads are 0).
struct Band {
    const ScaledPicture& picture;
    int padLeft;
    const std::uint8_t* rows[BandRows];
    int count;

    std::uint8_t at(int r, int x) const {
        // A null row is top padding, and columns before padLeft are left padding.
        if (!rows[r] || x < padLeft) return 0;
        return rows[r][x - padLeft];
    }
};

// Colour `colour`'s pass over the band, its trailing empty sixels left out.
void appendPass(const Band& band, int width, std::uint8_t colour, std::string& out) {
    // No sixel has the value 0, since they start at '?', so the first column always begins a new
    // run.
    char run = 0;
    int length = 0;
    int blanks = 0;  // empty sixels not yet written: dropped if nothing follows
    for (int x = 0; x < width; ++x) {
        int bits = 0;
        for (int r = 0; r < band.count; ++r)
            if (band.at(r, x) == colour) bits |= 1 << r;
        // Bit r stands for row r, the top row lowest: rows 0 and 2 give 5, and '?' + 5 is 'D'.
        const char sixel = static_cast<char>('?' + bits);
        if (sixel == run) {
            ++length;
            continue;
        }
        if (length > 0) {
            if (run == '?') {
                // Setting is enough, without adding: neighbouring runs differ, so two blank runs
                // never meet.
                blanks = length;
            } else {
                if (blanks > 0) appendRun(out, '?', blanks);
                blanks = 0;
                appendRun(out, run, length);
            }
        }
        run = sixel;
        length = 1;
    }
    // The loop writes a run only when the next one starts, so the last is still pending here.
    if (length > 0 && run != '?') {
        if (blanks > 0) appendRun(out, '?', blanks);
        appendRun(out, run, length);
    }
}

}  // namespace

void appendSixel(const ScaledPicture& picture, int padLeft, int padTop, std::string& out) {
    const int width = padLeft + picture.width;
    const int height = padTop + picture.height;

    std::array<bool, 16> used{};
    // The padding is painted in colour 0 even when the picture itself has none.
    if (padLeft > 0 || padTop > 0) used[0] = true;
    for (const std::uint8_t colour : picture.lines) used[colour & 15] = true;

    // 9: square pixels; 1: what no sixel paints keeps the terminal's own.
    out += "\x1bP9;1q\"1;1;";
    appendNumber(out, width);
    out += ';';
    appendNumber(out, height);
    for (int colour = 0; colour < 16; ++colour) {
        if (!used[static_cast<std::size_t>(colour)]) continue;
        const Rgb rgb = paletteColour(colour);
        out += '#';
        appendNumber(out, colour);
        out += ";2;";
        appendNumber(out, percent(rgb.r));
        out += ';';
        appendNumber(out, percent(rgb.g));
        out += ';';
        appendNumber(out, percent(rgb.b));
    }

    for (int top = 0; top < height; top += BandRows) {
        Band band{picture, padLeft, {}, std::min(BandRows, height - top)};
        std::array<int, 16> pixels{};
        for (int r = 0; r < band.count; ++r) {
            const int y = top + r - padTop;
            band.rows[r] = y >= 0 ? picture.row(y) : nullptr;
            if (!band.rows[r]) {
                pixels[0] += width;
                continue;
            }
            pixels[0] += padLeft;
            for (int x = 0; x < picture.width; ++x) ++pixels[band.rows[r][x] & 15];
        }
        // A tie keeps the lower colour number.
        int background = 0;
        for (int colour = 1; colour < 16; ++colour)
            if (pixels[static_cast<std::size_t>(colour)] >
                pixels[static_cast<std::size_t>(background)])
                background = colour;

        if (top > 0) out += '-';
        out += '#';
        appendNumber(out, background);
        // The last band may be short, and its fill must not reach below the image: with height 20
        // it has 2 rows, so the sixel is '?' + 3, or 'B', instead of '~'.
        appendRun(out, static_cast<char>('?' + (1 << band.count) - 1), width);
        for (int colour = 0; colour < 16; ++colour) {
            if (colour == background || pixels[static_cast<std::size_t>(colour)] == 0) continue;
            // '$' goes back to the left edge of the same band, so this pass paints over the fill;
            // '-' above moves on to the next band.
            out += "$#";
            appendNumber(out, colour);
            appendPass(band, width, static_cast<std::uint8_t>(colour), out);
        }
    }
    out += "\x1b\\";
}

}  // namespace rays
