/*
 * Checks the bytes that two senders of scaled pages give a terminal, one through kitty graphics
 * commands and one through sixels. Each test drives a single long-lived object through place, show
 * and nextFrame, and what a step expects depends on which pages the earlier steps left cached or
 * on view, so the steps can't be reordered. The helpers split a frame into its commands and unpack
 * its payload, so that the kitty pixels can be compared with what scalePicture gives for the same
 * page.
 */
#include "terminal/pixel_frames.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

#include "sixel_decoder.h"
#include "terminal/kitty_graphics.h"

namespace rays {
namespace {

// Pages of 50 scattered pixels in colour 9, the rest left at 0 by make_unique. Page n has the
// pixels of page 0 moved 5 rows down and 3 columns right, wrapping at the edges: the first is at
// column 0, row 0 on page 0 and at column 3, row 5 on page 1.
std::vector<std::unique_ptr<Page>> distinctPages(int count) {
    std::vector<std::unique_ptr<Page>> pages;
    for (int n = 0; n < count; ++n) {
        auto page = std::make_unique<Page>();
        for (int i = 0; i < 50; ++i)
            (*page)[static_cast<std::size_t>((i * 37 + n * 5) % ScreenHeight) * ScreenWidth +
                    (i * 101 + n * 3) % ScreenWidth] = 9;
        pages.push_back(std::move(page));
    }
    return pages;
}

// Integer division turns the pixel position into a cell, and the remainder is the offset inside
// it: x 12 in cells 10 wide is column 1 with 2 pixels over, y 45 in cells 20 high is row 2 with 5
// over.
PixelPlacement placement(int width, int height, int x, int y, PixelSize cell) {
    PixelPlacement p;
    p.picture = {x, y, width, height};
    p.cell = cell;
    p.col = x / cell.width;
    p.row = y / cell.height;
    return p;
}

// The kitty commands in a frame, as "a=T,i=31,..." without their payloads.
std::vector<std::string> commands(std::string_view frame) {
    std::vector<std::string> found;
    for (std::size_t at = frame.find("\x1b_G"); at != std::string_view::npos;
         at = frame.find("\x1b_G", at + 1)) {
        // The keys end at the semicolon before a payload or, in a command without one, at the
        // escape that begins the terminator.
        const std::size_t end = frame.find_first_of(";\x1b", at + 3);
        found.emplace_back(frame.substr(at + 3, end - at - 3));
    }
    return found;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : " | ") + part;
    return out;
}

// The pixels a run of kitty chunks carries, every chunk checked.
std::string kittyPayload(std::string_view frame) {
    std::string base64;
    std::size_t at = 0;
    for (;;) {
        at = frame.find("\x1b_G", at);
        if (at == std::string_view::npos) break;
        const std::size_t semicolon = frame.find(';', at);
        const std::size_t end = frame.find("\x1b\\", at);
        const std::string_view keys = frame.substr(at + 3, semicolon - at - 3);
        const std::string_view chunk = frame.substr(semicolon + 1, end - semicolon - 1);
        // A command without an m key, such as a frame switch, carries no pixels and is passed
        // over. The chunk with m=0 is the last, so stopping there keeps a later image out of the
        // result.
        if (keys.find("m=") != std::string_view::npos) {
            EXPECT_LE(chunk.size(), 4096u);
            base64 += chunk;
            if (keys.ends_with("m=0")) break;
        }
        at = end;
    }
    std::string bytes;
    unsigned value = 0;
    int bits = 0;
    for (const char c : base64) {
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        if (c == '=') break;
        // Each character adds six bits at the low end, and a byte is taken off the top once eight
        // are there. "TW" is 19 and 22, so value is 1238 with 12 bits, and 1238 >> 4 gives 77, the
        // letter M. Older bits overflow out of value harmlessly, as they were taken already.
        value = value << 6 | static_cast<unsigned>(std::strchr(alphabet, c) - alphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return bytes;
}

TEST(KittyFrames, EachPageSentOnceThenAFrameSwitchOfAFewBytes) {
    const auto pages = distinctPages(10);
    KittyFrames frames;
    const PixelPlacement at = placement(400, 300, 4, 15, {10, 20});
    frames.place(at);

    frames.show(*pages[0]);
    const std::string first(frames.nextFrame());
    EXPECT_NE(first.find("\x1b[48;2;0;0;0m\x1b[2J\x1b[1;1H"), std::string::npos)
        << "cleared, then at the cell";
    EXPECT_TRUE(commands(first)[0].starts_with("a=T,i=31,f=24,o=z,q=2,s=400,v=300,C=1,X=4,Y=15,m="))
        << commands(first)[0];

    // The payload is the scaled page in the palette's own colours.
    const std::string packed = kittyPayload(first);
    // Exactly 360,000 bytes, three a pixel: uncompress fails if the data holds more, and the check
    // of size afterwards catches less.
    std::string rgb(400u * 300u * 3u, '\0');
    uLongf size = static_cast<uLongf>(rgb.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(rgb.data()), &size,
                         reinterpret_cast<const Bytef*>(packed.data()),
                         static_cast<uLong>(packed.size())),
              Z_OK);
    ASSERT_EQ(size, rgb.size());
    ScaledPicture scaled;
    scalePicture(*pages[0], 400, 300, scaled);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const Rgb want = paletteColour(scaled.row(y)[x]);
            const std::size_t i = (static_cast<std::size_t>(y) * 400 + x) * 3;
            ASSERT_EQ(static_cast<std::uint8_t>(rgb[i]), want.r);
            ASSERT_EQ(static_cast<std::uint8_t>(rgb[i + 1]), want.g);
            ASSERT_EQ(static_cast<std::uint8_t>(rgb[i + 2]), want.b);
        }

    // The other five pages of the animation: a frame each, playback stopped once.
    frames.show(*pages[1]);
    EXPECT_EQ(joined(commands(frames.nextFrame())),
              "a=f,i=31,f=24,o=z,q=2,s=400,v=300,m=0 | a=a,i=31,s=1,q=2 | a=a,i=31,c=2,q=2");
    for (int n = 2; n < 6; ++n) {
        frames.show(*pages[static_cast<std::size_t>(n)]);
        EXPECT_EQ(
            joined(commands(frames.nextFrame())),
            "a=f,i=31,f=24,o=z,q=2,s=400,v=300,m=0 | a=a,i=31,c=" + std::to_string(n + 1) + ",q=2");
    }
    // Round again: nothing but the switch, and nothing at all for the page on view.
    for (int n = 0; n < 6; ++n) {
        // Page 5 is on view when the round begins, so page 0 needs a switch too. The round also
        // renews the order of use, with page 0 the oldest, which the replacement further down
        // depends on.
        frames.show(*pages[static_cast<std::size_t>(n)]);
        const std::string_view frame = frames.nextFrame();
        EXPECT_EQ(frame, "\x1b_Ga=a,i=31,c=" + std::to_string(n + 1) +
                             ",q=2\x1b\\\x1b[48;2;0;0;0m\x1b[H ");
        EXPECT_LE(frame.size(), 64u);
        EXPECT_EQ(frames.nextFrame(), "");
    }
    // Two more pages fill the last frames; the next one takes the frame of
    // the page seen longest ago (page 0's, frame 1).
    frames.show(*pages[6]);
    frames.nextFrame();
    frames.show(*pages[7]);
    frames.nextFrame();
    // Eight frames are held by now, so the ninth page overwrites one: r=1 names the frame whose
    // pixels are replaced, and c=1 then shows it.
    frames.show(*pages[8]);
    EXPECT_EQ(joined(commands(frames.nextFrame())),
              "a=f,r=1,i=31,f=24,o=z,q=2,s=400,v=300,m=0 | a=a,i=31,c=1,q=2");

    // A redraw, after a stop, say: the image deleted and sent anew.
    frames.forceFullRedraw();
    // Page 2 was held as frame 3, yet it must come as a whole image again: the delete took the
    // frames with it, and a switch would find nothing to show.
    frames.show(*pages[2]);
    const std::string redrawn(frames.nextFrame());
    EXPECT_TRUE(redrawn.starts_with(std::string(KittyDeleteImage) + "\x1b[48;2;0;0;0m\x1b[2J"))
        << redrawn.substr(0, 40);
    EXPECT_EQ(commands(redrawn)[1].substr(0, 4), "a=T,");

    // A new size: the same, at the new size.
    frames.place(placement(800, 600, 0, 0, {10, 20}));
    // No show comes before this, so a changed placement alone makes the page on view due again.
    EXPECT_TRUE(frames.nextFrame().starts_with(KittyDeleteImage));
}

TEST(SixelFrames, ASixelPerNewPageMadeOnceAndTheScreenClearedOnlyOnARedraw) {
    const auto pages = distinctPages(3);
    SixelFrames frames;
    // The picture begins 2 pixels into column 1 and 5 pixels into row 2, and the cursor command
    // counts cells from 1, hence 3;2 below.
    frames.place(placement(320, 240, 12, 45, {10, 20}));
    frames.show(*pages[0]);
    const std::string first(frames.nextFrame());
    ASSERT_TRUE(first.starts_with("\x1b[48;2;0;0;0m\x1b[2J\x1b[?2026h\x1b[3;2H\x1bP"))
        << first.substr(0, 30);
    ASSERT_TRUE(first.ends_with("\x1b\\\x1b[?2026l"));
    // Only the sixel itself, from its introducer up to the end of the synchronized update that
    // wraps it.
    const std::string sixel =
        first.substr(first.find("\x1bP"), first.rfind("\x1b[?2026l") - first.find("\x1bP"));
    const test::DecodedSixel decoded = test::decodeSixel(sixel);
    EXPECT_EQ(decoded.faults, 0);
    // The cursor can only be put at a whole cell, so the 2 and 5 pixels of offset have to be part
    // of the sixel.
    EXPECT_EQ(decoded.width, 2 + 320) << "from the cell's left edge";
    EXPECT_EQ(decoded.height, 5 + 240) << "from the cell's top edge";

    EXPECT_EQ(frames.nextFrame(), "") << "the page on view";
    frames.show(*pages[1]);
    const std::string_view second = frames.nextFrame();
    EXPECT_TRUE(second.starts_with("\x1b[?2026h\x1b[3;2H\x1bP")) << "no clear between pages";
    frames.show(*pages[0]);
    const std::string_view again = frames.nextFrame();
    EXPECT_EQ(again, std::string_view(first).substr(std::strlen("\x1b[48;2;0;0;0m\x1b[2J")));
    frames.show(*pages[1]);
    // Comparing addresses, not text: equal bytes could also have been encoded afresh, the same
    // buffer could not.
    EXPECT_EQ(frames.nextFrame().data(), second.data()) << "made once, sent again";

    frames.forceFullRedraw();
    EXPECT_TRUE(frames.nextFrame().starts_with("\x1b[48;2;0;0;0m\x1b[2J\x1b[?2026h"));
    frames.place(std::nullopt);
    // With no placement there is only the clear, sent once; the call after it finds nothing due.
    EXPECT_EQ(frames.nextFrame(), "\x1b[48;2;0;0;0m\x1b[2J") << "too small: black";
    EXPECT_EQ(frames.nextFrame(), "");
}

}  // namespace
}  // namespace rays
