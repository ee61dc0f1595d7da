#include "record/gif_encoder.h"

#include <array>
#include <cstring>

namespace rays {

namespace {

void append16(std::vector<std::uint8_t>& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// The pixels as LZW codes of growing width, packed from the low bit up and
// cut into sub-blocks of at most 255 bytes. Colour numbers need 4 bits, so
// the codes start at 5 (4 + 1) and the table holds 16 colours, the clear code
// and the end code before the first string of its own.
class LzwPacker {
public:
    explicit LzwPacker(std::vector<std::uint8_t>& out) : out_(out) {}

    void put(int code, int width) {
        bits_ |= static_cast<std::uint32_t>(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            byte(static_cast<std::uint8_t>(bits_ & 0xFF));
            bits_ >>= 8;
            count_ -= 8;
        }
    }

    void flush() {
        if (count_ > 0) byte(static_cast<std::uint8_t>(bits_ & 0xFF));
        bits_ = 0;
        count_ = 0;
        if (used_ > 0) {
            out_.push_back(static_cast<std::uint8_t>(used_));
            out_.insert(out_.end(), block_.begin(), block_.begin() + used_);
            used_ = 0;
        }
        out_.push_back(0);  // the block terminator
    }

private:
    void byte(std::uint8_t value) {
        block_[used_++] = value;
        if (used_ == block_.size()) {
            out_.push_back(static_cast<std::uint8_t>(used_));
            out_.insert(out_.end(), block_.begin(), block_.end());
            used_ = 0;
        }
    }

    std::vector<std::uint8_t>& out_;
    std::array<std::uint8_t, 255> block_{};
    std::size_t used_ = 0;
    std::uint32_t bits_ = 0;
    int count_ = 0;
};

constexpr int MinimumCodeSize = 4;
constexpr int ClearCode = 1 << MinimumCodeSize;
constexpr int EndCode = ClearCode + 1;
constexpr int FirstFreeCode = ClearCode + 2;
constexpr int LargestCode = 4095;  // codes are at most 12 bits wide

void encodePixels(const Page& page, std::vector<std::uint8_t>& out) {
    out.push_back(MinimumCodeSize);
    LzwPacker packer(out);
    // next[code * 16 + colour]: the code of the string `code` followed by
    // `colour`, or 0 when the table has none (no string's code is 0).
    static thread_local std::array<std::uint16_t, (LargestCode + 1) * 16> next;
    std::memset(next.data(), 0, sizeof next);
    int free = FirstFreeCode;
    int width = MinimumCodeSize + 1;
    packer.put(ClearCode, width);
    int current = page[0] & 0x0F;
    for (std::size_t i = 1; i < page.size(); ++i) {
        const int colour = page[i] & 0x0F;
        const std::size_t slot = static_cast<std::size_t>(current) * 16 + colour;
        if (next[slot] != 0) {
            current = next[slot];
            continue;
        }
        packer.put(current, width);
        if (free <= LargestCode) {
            next[slot] = static_cast<std::uint16_t>(free);
            // A decoder widens its codes one code later than the encoder
            // adds the string, so the width follows the code just taken.
            if (free == (1 << width) && width < 12) ++width;
            ++free;
        } else {
            // A full table starts afresh, as most encoders do.
            packer.put(ClearCode, width);
            std::memset(next.data(), 0, sizeof next);
            free = FirstFreeCode;
            width = MinimumCodeSize + 1;
        }
        current = colour;
    }
    packer.put(current, width);
    packer.put(EndCode, width);
    packer.flush();
}

}  // namespace

std::vector<std::uint8_t> gifHeader() {
    std::vector<std::uint8_t> out{'G', 'I', 'F', '8', '9', 'a'};
    append16(out, ScreenWidth);
    append16(out, ScreenHeight);
    // A global colour table of 16 entries (2^(3 + 1)), 8 bits a primary.
    out.push_back(0x80 | 0x70 | 0x03);
    out.push_back(0);  // background: colour 0, black
    out.push_back(0);  // no pixel shape stated: few viewers would honour it
    for (int colour = 0; colour < 16; ++colour) {
        const Rgb c = paletteColour(colour);
        out.insert(out.end(), {c.r, c.g, c.b});
    }
    // Loop for ever: NETSCAPE2.0, sub-block 1, a count of 0.
    const char application[] = "NETSCAPE2.0";
    out.insert(out.end(), {0x21, 0xFF, 11});
    out.insert(out.end(), application, application + 11);
    out.insert(out.end(), {3, 1, 0, 0, 0});
    return out;
}

std::vector<std::uint8_t> gifFrame(const Page& page, int hundredths) {
    std::vector<std::uint8_t> out;
    out.reserve(16 * 1024);
    // Graphic control: left in place (disposal 1), the delay, no transparency.
    out.insert(out.end(), {0x21, 0xF9, 4, 0x04});
    append16(out, hundredths);
    out.insert(out.end(), {0, 0});
    // The image: the whole screen, the global colours, not interlaced.
    out.push_back(0x2C);
    append16(out, 0);
    append16(out, 0);
    append16(out, ScreenWidth);
    append16(out, ScreenHeight);
    out.push_back(0);
    encodePixels(page, out);
    return out;
}

}  // namespace rays
