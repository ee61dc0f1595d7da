// libFuzzer target for TerminalReplyReader. The input is what a terminal
// sends at the start, answers and keys mixed; its first byte says where the
// rest is split into two reads.
//
// Checked on every input:
// - where the reads split the bytes changes nothing: the same answers and
//   the same keys, byte by byte and in one piece;
// - nothing is made up: the keys passed on are at most the bytes read, and
//   every byte after DA1's answer is passed on as it came;
// - sizes read from answers are positive and bounded.
#include <cstdlib>
#include <string>
#include <string_view>

#include "terminal/terminal_replies.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

bool same(const std::optional<rays::PixelSize>& a, const std::optional<rays::PixelSize>& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

bool sameReplies(const rays::TerminalReplies& a, const rays::TerminalReplies& b) {
    return a.answered == b.answered && a.kittyGraphics == b.kittyGraphics && a.sixel == b.sixel &&
           a.keyboardProtocol == b.keyboardProtocol && same(a.largestSixel, b.largestSixel) &&
           same(a.sixelArea, b.sixelArea) && same(a.cell, b.cell) && same(a.textArea, b.textArea);
}

void requireSane(const std::optional<rays::PixelSize>& size) {
    if (size)
        require(size->width > 0 && size->height > 0 && size->width <= 100000 &&
                size->height <= 100000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    const std::size_t split = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);

    rays::TerminalReplyReader whole, twoReads, byteByByte;
    whole.feed(bytes);
    twoReads.feed(bytes.subspan(0, split));
    twoReads.feed(bytes.subspan(split));
    for (const std::uint8_t& byte : bytes) byteByByte.feed(std::span(&byte, 1));

    const std::string keys = whole.takeKeys();
    require(sameReplies(whole.replies(), twoReads.replies()));
    require(sameReplies(whole.replies(), byteByByte.replies()));
    require(keys == twoReads.takeKeys());
    require(keys == byteByByte.takeKeys());
    require(keys.size() <= bytes.size());

    const rays::TerminalReplies& r = whole.replies();
    requireSane(r.largestSixel);
    requireSane(r.sixelArea);
    requireSane(r.cell);
    requireSane(r.textArea);

    // After DA1's answer every byte is a key, exactly as it came.
    rays::TerminalReplyReader answered;
    const std::string_view da1 = "\x1b[?62;4c";
    answered.feed({reinterpret_cast<const std::uint8_t*>(da1.data()), da1.size()});
    answered.feed(bytes);
    require(answered.takeKeys() ==
            std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return 0;
}
