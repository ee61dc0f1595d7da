/*
 * Feeds TerminalReplyReader byte strings such as a terminal sends and checks what it makes of
 * them, then checks the decisions built on the answers: graphics mode, picture size in pixels,
 * multiplexer detection and mode names. In the table tests the replies and the left-over keys are
 * turned into one line of text and compared with the row's line. The same rows run whole, cut in
 * two and byte by byte, because a terminal read may end anywhere inside a sequence.
 */
#include "terminal/terminal_replies.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace rays {
namespace {

std::span<const std::uint8_t> asBytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Makes raw bytes readable in failures: a carriage return comes out as 0D in angle brackets. The
// loop variable is unsigned because, where char is signed, a byte from 128 up would turn negative
// and print as a long sign-extended number.
std::string printable(std::string_view bytes) {
    std::string out;
    for (const unsigned char b : bytes) {
        if (b == 27) {
            out += "ESC";
        } else if (b >= 32 && b < 127) {
            out += static_cast<char>(b);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", b);
            out += hex;
        }
    }
    return out;
}

std::string size(const std::optional<PixelSize>& s) {
    return s ? std::to_string(s->width) + "x" + std::to_string(s->height) : "-";
}

// Everything the reader made of the bytes, as one line.
std::string describe(const TerminalReplies& r, std::string_view keys) {
    std::ostringstream out;
    out << (r.answered ? "answered" : "unanswered") << (r.kittyGraphics ? " kitty" : "")
        << (r.sixel ? " sixel" : "") << (r.keyboardProtocol ? " keyboard" : "") << " largest "
        << size(r.largestSixel) << " area " << size(r.sixelArea) << " cell " << size(r.cell)
        << " text " << size(r.textArea) << " keys '" << printable(keys) << "'";
    return out.str();
}

struct Case {
    const char* name;
    // Built from a literal, so it ends at the first NUL. A hex escape also swallows any hex digits
    // after it: ESC followed by a digit or a to f needs the literal split.
    std::string bytes;
    const char* expected;
};

// Cell and text reports carry the height first: 6;20;10t is a cell of 10x20. The two ?2 reports
// carry the width first and are told apart by order, so a refused first one still uses up its
// place. In the DA1 answer a 4 means sixel except as the first number, the terminal's class:
// ?62;4c has sixel, ?4;2c has not. Bytes of no known sequence come back as keys, in order.
const Case Cases[] = {
    {"NoAnswerAtAll", "", "unanswered largest - area - cell - text - keys ''"},
    {"Da1Alone", "\x1b[?62;22c", "answered largest - area - cell - text - keys ''"},
    {"Kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?0u\x1b[6;20;10t\x1b[4;1000;1200t\x1b[?62;22c",
     "answered kitty keyboard largest - area - cell 10x20 text 1200x1000 keys ''"},
    {"KittyRefusesWithAnError", "\x1b_Gi=31;EINVAL:bad\x1b\\\x1b[?62;c",
     "answered largest - area - cell - text - keys ''"},
    {"KittyAnswerForAnotherImage", "\x1b_Gi=7;OK\x1b\\\x1b[?62c",
     "answered largest - area - cell - text - keys ''"},
    {"KittyAnswerEndedByBel", "\x1b_Gi=31;OK\x07\x1b[?62c",
     "answered kitty largest - area - cell - text - keys ''"},
    {"XtermVt340",
     "\x1b[?2;0;1000;1000S\x1b[?2;0;960;744S\x1b[6;17;9t\x1b[4;744;960t\x1b[?63;1;2;4;6;9;15;"
     "16;22;28c",
     "answered sixel largest 1000x1000 area 960x744 cell 9x17 text 960x744 keys ''"},
    {"SixelQueryRefused", "\x1b[?2;3;0S\x1b[?2;0;640;480S\x1b[?62;4c",
     "answered sixel largest - area 640x480 keys ''"},
    {"Vt132ClassIsNoSixel", "\x1b[?4;2c", "answered largest - area - cell - text - keys ''"},
    {"TmuxHidesSixel", "\x1b[?1;2c", "answered largest - area - cell - text - keys ''"},
    {"KeysBeforeAndAfter", "a\r\x1b[A\x1b[?62;4cq\x1b[B",
     "answered sixel largest - area - cell - text - keys 'a<0D>ESC[AqESC[B'"},
    {"AltKeyAndSs3PassOn", "\x1bx\x1bOP\x1b\x1b[?62c",
     "answered largest - area - cell - text - keys 'ESCxESCOPESC'"},
    {"UnfinishedKeySequenceWhenGivenUp", "\x1b[1;5",
     "unanswered largest - area - cell - text - keys 'ESC[1;5'"},
    {"ControlByteBreaksASequence", "\x1b[12\rz\x1b[?62c",
     "answered largest - area - cell - text - keys 'ESC[12<0D>z'"},
    {"OtherStringsDropped", "\x1b]11;rgb:0/0/0\x1b\\\x1bP1$r0m\x1b\\\x1b[?62c",
     "answered largest - area - cell - text - keys ''"},
    {"ZeroOrHugeSizesAreNone", "\x1b[6;0;0t\x1b[4;9999999;5t\x1b[?2;0;0;0S\x1b[?62c",
     "answered largest - area - cell - text - keys ''"},
};

// Keeps gtest from dumping raw bytes for a failing row.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// SixelQueryRefused is such a row: its line gets the missing fields between "area 640x480" and
// "keys". A short line must contain " keys ", or insert throws.
std::string expectedLine(const Case& c) {
    // A case that leaves out the cell and text fields means none.
    std::string expected = c.expected;
    if (expected.find(" cell ") == std::string::npos)
        expected.insert(expected.find(" keys "), " cell - text -");
    return expected;
}

class ReplyTable : public testing::TestWithParam<Case> {};

TEST_P(ReplyTable, WholeInput) {
    const Case& c = GetParam();
    TerminalReplyReader reader;
    reader.feed(asBytes(c.bytes));
    // takeKeys also hands over a sequence that is still unfinished, which is how ESC[1;5 gets
    // among the keys.
    const std::string keys = reader.takeKeys();
    EXPECT_EQ(describe(reader.replies(), keys), expectedLine(c)) << printable(c.bytes);
}

// The cuts at 0 and at the full length make one read empty. A reader that took an ESC at the end
// of a read for a finished key would fail here.
TEST_P(ReplyTable, SplitAtEveryPositionIntoTwoReads) {
    const Case& c = GetParam();
    for (std::size_t split = 0; split <= c.bytes.size(); ++split) {
        TerminalReplyReader reader;
        reader.feed(asBytes(std::string_view(c.bytes).substr(0, split)));
        reader.feed(asBytes(std::string_view(c.bytes).substr(split)));
        const std::string keys = reader.takeKeys();
        ASSERT_EQ(describe(reader.replies(), keys), expectedLine(c))
            << printable(c.bytes) << ", split at " << split;
    }
}

TEST_P(ReplyTable, ByteByByte) {
    const Case& c = GetParam();
    TerminalReplyReader reader;
    // b lives for one pass of the loop, so the reader has to hold the bytes of a partial sequence
    // itself, not a view of them.
    for (const char b : c.bytes) reader.feed(asBytes(std::string_view(&b, 1)));
    const std::string keys = reader.takeKeys();
    EXPECT_EQ(describe(reader.replies(), keys), expectedLine(c)) << printable(c.bytes);
}

// Row names become test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Answers, ReplyTable, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(ReplyReader, AnswersOnceDa1HasCome) {
    TerminalReplyReader reader;
    reader.feed(asBytes("\x1b[?62;4"));
    EXPECT_FALSE(reader.answered());
    reader.feed(asBytes("c"));
    EXPECT_TRUE(reader.answered());
    // What follows is keys, even what looks like an answer.
    reader.feed(asBytes("\x1b_Gi=31;OK\x1b\\"));
    EXPECT_FALSE(reader.replies().kittyGraphics);
    EXPECT_EQ(printable(reader.takeKeys()), "ESC_Gi=31;OKESC\\");
}

// The digits alone fill MaxSequence, so the limit is passed before the c arrives, and that c must
// not complete a DA1 answer.
TEST(ReplyReader, AnOverlongSequenceIsNoAnswer) {
    TerminalReplyReader reader;
    reader.feed(asBytes("\x1b[?" + std::string(TerminalReplyReader::MaxSequence, '1') + "c"));
    EXPECT_FALSE(reader.answered());
}

// A mode asked for by name wins whatever the terminal answered. Under Auto, kitty goes before
// sixel, and a reported sixel limit 319 wide falls back to Braille while 320 is enough.
TEST(ChooseTerminalGraphics, FromTheAnswersUnlessAskedByName) {
    TerminalReplies none, kitty, sixel, smallSixel, roomySixel, both;
    kitty.kittyGraphics = true;
    sixel.sixel = true;
    smallSixel.sixel = true;
    smallSixel.largestSixel = PixelSize{319, 1000};
    roomySixel.sixel = true;
    roomySixel.largestSixel = PixelSize{320, 240};
    both = kitty;
    both.sixel = true;
    using G = TerminalGraphics;
    const struct {
        const char* name;
        G asked;
        const TerminalReplies& replies;
        G expected;
    } cases[] = {
        {"nothing answered", G::Auto, none, G::Braille},
        {"kitty", G::Auto, kitty, G::Kitty},
        {"kitty before sixel", G::Auto, both, G::Kitty},
        {"sixel, no limit told", G::Auto, sixel, G::Sixel},
        {"sixel narrower than the page", G::Auto, smallSixel, G::Braille},
        {"sixel just holding the page", G::Auto, roomySixel, G::Sixel},
        {"braille asked in kitty", G::Braille, kitty, G::Braille},
        {"sixel asked where nothing answered", G::Sixel, none, G::Sixel},
        {"kitty asked in a sixel terminal", G::Kitty, sixel, G::Kitty},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chooseTerminalGraphics(c.asked, c.replies), c.expected) << c.name;
}

// The kernel's size needs both sides above zero. Failing that, the cell is multiplied by the
// present size: 9 * 100 by 17 * 40 is 900x680.
TEST(TerminalPixels, KernelFirstThenTheCellThenTheAreaWorkedBack) {
    TerminalReplies none, cell, area, sixelArea;
    cell.cell = PixelSize{9, 17};
    area.textArea = PixelSize{800, 600};
    sixelArea.sixelArea = PixelSize{805, 610};
    // An area report belongs to the size at the time of asking, so it is divided by 80 x 30 first:
    // 800x600 gives a cell of 10x20, and times 100 x 40 that is 1000x800. For 805x610 the
    // remainders are dropped and the cell is the same.
    const TerminalSize now{100, 40}, asked{80, 30};
    const struct {
        const char* name;
        PixelSize kernel;
        const TerminalReplies& replies;
        std::optional<PixelSize> expected;
    } cases[] = {
        {"the kernel's", {1000, 800}, cell, PixelSize{1000, 800}},
        {"foot at first: 0 x 0, the cell told", {0, 0}, cell, PixelSize{900, 680}},
        {"one side only is no size", {1000, 0}, cell, PixelSize{900, 680}},
        {"text area at the asking size", {0, 0}, area, PixelSize{1000, 800}},
        {"sixel area, whole cells", {0, 0}, sixelArea, PixelSize{1000, 800}},
        {"nothing tells", {0, 0}, none, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = terminalPixels(now, c.kernel, c.replies, asked);
        EXPECT_EQ(size(got), size(c.expected)) << c.name;
    }
}

TEST(InsideMultiplexer, TmuxAndScreenByTermOrTheirVariables) {
    EXPECT_TRUE(insideMultiplexer("tmux-256color", false, false));
    EXPECT_TRUE(insideMultiplexer("screen.xterm-256color", false, false));
    EXPECT_TRUE(insideMultiplexer("xterm-kitty", true, false)) << "kitty, tmux inside it";
    EXPECT_TRUE(insideMultiplexer("xterm-256color", false, true));
    EXPECT_FALSE(insideMultiplexer("xterm-kitty", false, false));
    EXPECT_FALSE(insideMultiplexer("foot", false, false));
    // The DA1 query has to come last: its answer ends the reading, and answers arriving later
    // would pass as keys.
    EXPECT_TRUE(QueriesWithoutKitty.starts_with("\x1b[?2;4;0S") &&
                QueriesWithoutKitty.ends_with("\x1b[c"));
}

TEST(ParseTerminalGraphics, TheFourNamesAndNoOther) {
    EXPECT_EQ(parseTerminalGraphics("auto"), TerminalGraphics::Auto);
    EXPECT_EQ(parseTerminalGraphics("kitty"), TerminalGraphics::Kitty);
    EXPECT_EQ(parseTerminalGraphics("sixel"), TerminalGraphics::Sixel);
    EXPECT_EQ(parseTerminalGraphics("braille"), TerminalGraphics::Braille);
    // The match is exact, with no folding of case and no trimming.
    for (const char* wrong : {"", "Kitty", "sixels", "auto ", "none"})
        EXPECT_FALSE(parseTerminalGraphics(wrong)) << "'" << wrong << "'";
}

}  // namespace
}  // namespace rays
