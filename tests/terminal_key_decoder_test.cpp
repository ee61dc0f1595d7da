/*
 * Feeds raw terminal bytes to TerminalKeyDecoder and compares the keys that come out with the
 * expected ones. The rows of Cases run through three tests: in one read, cut in two at every
 * position, and byte by byte. Time is passed in by hand: feed stamps its bytes with a time, tick
 * tells the decoder that a poll found nothing at a given time, and takeKey empties the queue. What
 * an unfinished ending turns into shows only after a tick at least Wait later than the latest
 * feed, so the helpers drain, tick and drain again. The single tests at the end pin down the
 * deadline, late bytes and a full queue.
 */
#include "terminal/terminal_key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace rays {
namespace {

using namespace std::chrono_literals;
using Clock = TerminalKeyDecoder::Clock;
using Keys = std::vector<KeyString>;

constexpr auto Wait = TerminalKeyDecoder::LoneEscWait;
// One hour past the clock's zero, so that no time used here equals a default-constructed
// time_point.
const Clock::time_point Start = Clock::time_point{} + 1h;

KeyString ch(char c) { return KeyString::ordinary(static_cast<std::uint8_t>(c)); }
KeyString ext(std::uint8_t scanCode) { return KeyString::extended(scanCode); }

// Cases copies these while the program starts, and objects of one source file are initialised from
// top to bottom, so they must stay above the table.
const KeyString Home = ext(71), End = ext(79), PageUp = ext(73), PageDown = ext(81);
const KeyString Insert = ext(82), Delete = ext(83);
// The scan codes run in two separate stretches: f(1) is 59 and f(10) is 68, but f(11) is 133 and
// f(12) is 134. Meant for n from 1 to 12.
KeyString f(int n) { return ext(static_cast<std::uint8_t>(n <= 10 ? 58 + n : 122 + n)); }

// Tests compare these texts instead of the keys, so a failure can be read directly. The form keeps
// both kinds of key apart: ext(71) gives "0:71", while ch('G') gives "71'G'".
std::string describe(const Keys& keys) {
    std::string out;
    for (const KeyString& key : keys) {
        if (!out.empty()) out += ' ';
        // A two-byte key is an extended one, and its scan code is the last byte, which the next
        // line prints for both lengths.
        if (key.length() == 2) out += "0:";
        out += std::to_string(key.byte(key.length() - 1));
        // A space is left out of the quoting and shows as plain 32, since keys are themselves
        // separated by spaces.
        if (key.length() == 1 && key.byte(0) > 32 && key.byte(0) < 127)
            out += std::string("'") + char(key.byte(0)) + "'";
    }
    // An empty list gets a visible word, so that "no keys" stands out in a failure message.
    return out.empty() ? "(none)" : out;
}

std::string describeBytes(std::string_view bytes) {
    std::string out;
    // Read as unsigned, because a byte such as C3 would be negative in a signed char and print as
    // FFFFFFC3. substr takes whatever there is when the input is shorter than 80.
    for (const unsigned char b : bytes.substr(0, 80)) {
        if (b == 27)
            out += "ESC ";
        else if (b > 32 && b < 127)
            out += std::string(1, char(b)) + ' ';
        else {
            // Two hex digits, a space and the closing zero need four bytes.
            char hex[8];
            std::snprintf(hex, sizeof hex, "%02X ", b);
            out += hex;
        }
    }
    // The VeryLongSequenceDroppedWhole row has 258 bytes, 257 of sequence and the "k", so its
    // trace shows 80 of them and then the total.
    if (bytes.size() > 80) out += "... (" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

// Only a view: the text must outlive the call that uses it. The temporaries and the loop variable
// passed here last until feed returns.
std::span<const std::uint8_t> asBytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Takes keys until takeKey has none left. An unfinished sequence is not a key yet, so it stays
// pending and has to be settled by a tick.
Keys drain(TerminalKeyDecoder& decoder) {
    Keys keys;
    while (const auto key = decoder.takeKey()) keys.push_back(*key);
    return keys;
}

// Everything the bytes give once the terminal has fallen silent after them.
Keys settle(TerminalKeyDecoder& decoder, Keys keys, Clock::time_point lastFeed) {
    // lastFeed must be the time of the latest feed, since the wait runs from there; an earlier
    // time would tick too soon. Exactly Wait later is enough.
    decoder.tick(lastFeed + Wait);
    // Keys that came out before the wait are already in the list, so adding the settled ones
    // behind them keeps the typing order.
    for (const KeyString& key : drain(decoder)) keys.push_back(key);
    EXPECT_FALSE(decoder.pending()) << "still pending after the wait";
    return keys;
}

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters, digits and underscores. An empty expected list means that the bytes give no key at all.
struct Case {
    const char* name;
    // A std::string carries its length, which lets a row hold a zero byte; that row passes the
    // length itself, as a bare literal would end at the zero.
    std::string bytes;
    Keys expected;
    bool pointer = false;  // a mouse report among the bytes
};

std::string repeat(std::string_view s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

// "\033" rather than "\x1b" so that a following hex letter cannot join the escape.
const Case Cases[] = {
    // Ordinary bytes
    {"Printable", "aZ5 ~", {ch('a'), ch('Z'), ch('5'), ch(' '), ch('~')}},
    {"EnterAndLineFeedStayApart", "\r\n", {keys::Enter, ch('\n')}},
    {"ControlKeys", "\x03\x1a\t\x08", {ch(3), ch(26), keys::Tab, keys::Backspace}},
    {"DelIsBackspace", "\x7f", {keys::Backspace}},
    {"NulIsCtrlAtNotHalfAnExtendedKey", std::string("\0", 1), {ext(3)}},

    // Cursor keys
    {"CsiArrows", "\033[A\033[B\033[C\033[D", {keys::Up, keys::Down, keys::Right, keys::Left}},
    {"Ss3Arrows", "\033OA\033OB\033OC\033OD", {keys::Up, keys::Down, keys::Right, keys::Left}},
    {"ModifiedArrows",
     "\033[1;5C\033[1;2A\033[1;3D\033[1;8B",
     {keys::Right, keys::Up, keys::Left, keys::Down}},
    {"OldXtermModifiedSs3Arrow", "\033O5C", {keys::Right}},
    {"HugeModifierIgnored", "\033[1;99999999999C", {keys::Right}},

    // Keypad in application mode
    {"KeypadEnter", "\033OM", {keys::Enter}},
    {"KeypadCharacters",
     "\033Op\033Oy\033Oj\033Oo\033OX",
     {ch('0'), ch('9'), ch('*'), ch('/'), ch('=')}},

    // Editing block and function keys
    {"HomeAndEnd",
     "\033[H\033[F\033OH\033OF\033[1~\033[4~\033[7~\033[8~",
     {Home, End, Home, End, Home, End, Home, End}},
    {"EditingBlock", "\033[2~\033[3~\033[5~\033[6~", {Insert, Delete, PageUp, PageDown}},
    {"ModifiedTildeKeys", "\033[3;5~\033[6;2~", {Delete, PageDown}},
    {"FunctionKeysSs3", "\033OP\033OQ\033OR\033OS", {f(1), f(2), f(3), f(4)}},
    {"FunctionKeysTilde",
     "\033[11~\033[12~\033[13~\033[14~\033[15~\033[17~\033[18~\033[19~\033[20~\033[21~\033[23~\033["
     "24~",
     {f(1), f(2), f(3), f(4), f(5), f(6), f(7), f(8), f(9), f(10), f(11), f(12)}},
    {"ModifiedFunctionKeysCsi", "\033[1;2P\033[1;5S", {f(1), f(4)}},
    {"LinuxConsoleFunctionKeys", "\033[[A\033[[E", {f(1), f(5)}},
    {"LinuxConsoleUnknownDropped", "\033[[Zq", {ch('q')}},
    {"ShiftTab", "\033[Z", {ext(15)}},

    {"KeysBackToBack",
     "\033[Ax\033OM\033[3~\r",
     {keys::Up, ch('x'), keys::Enter, Delete, keys::Enter}},

    // ESC before a byte that starts no sequence: Alt with that key, dropped
    {"AltLetterIsDropped", "\033xy", {ch('y')}},
    {"AltArrowLettersAreNoArrows", "\033K\033M", {}},
    {"AltEnterIsNoEnter", "\033\r", {}},
    {"AltBackspaceAndAltCtrlKeyDropped",
     "\033\x7f\033\x03"
     "a",
     {ch('a')}},
    {"AltUtf8CharacterDropped",
     "\033\xC3\xA9"
     "z",
     {ch('z')}},
    {"AltEscIsEsc", "\033\033", {keys::Esc}},
    {"AltArrowOfRxvtIsTheArrow", "\033\033[A\033\033OD", {keys::Up, keys::Left}},
    {"ThreeEscsAreTwoEscs", "\033\033\033", {keys::Esc, keys::Esc}},
    {"AltOfAltLetterDropped",
     "\033\033x"
     "b",
     {ch('b')}},

    // Strings the terminal sends (OSC, DCS, APC) are dropped whole
    {"OscEndedByStDropped",
     "\033]11;rgb:0000/0000/0000\033\\"
     "a",
     {ch('a')}},
    {"OscEndedByBelDropped",
     "\033]l title\x07"
     "b",
     {ch('b')}},
    {"OscWithUtf8TitleDropped",
     "\033]2;\xC3\xA9t\xE2\x82\xAC\x07"
     "c",
     {ch('c')}},
    {"DcsReplyDropped",
     "\033P1$r0m\033\\"
     "d",
     {ch('d')}},
    {"ApcReplyDropped",
     "\033_Gi=1;OK\033\\"
     "e",
     {ch('e')}},
    {"StringsBackToBack",
     "\033]0;a\x07\033P\033\\\033_\033\\"
     "f",
     {ch('f')}},
    {"LettersInsideAStringAreNoKeys", "\033]2;[A\x1b\\", {}},
    {"ControlByteAbandonsString", "\033]2;ab\r", {keys::Enter}},
    {"EscInsideStringBeginsASequence", "\033]2;ab\033[A", {keys::Up}},
    {"EscEscInsideStringIsAltPrefix", "\033]2;ab\033\033[C", {keys::Right}},

    // Sequences that are not keys are dropped whole
    {"PrivateReportsDropped",
     "\033[?1;2c\033[?25h"
     "a",
     {ch('a')}},
    {"FocusEventsDropped",
     "\033[I\033[O"
     "b",
     {ch('b')}},
    {"UnknownFinalsAndNumbersDropped",
     "\033[99~\033[~\033[;5~\033[E\033[G\033OE"
     "c",
     {ch('c')}},
    {"IntermediateBytesDropped",
     "\033[2 q\033[1$A"
     "d",
     {ch('d')}},
    {"BracketedPasteMarkersDroppedTextKept", "\033[200~hi\033[201~", {ch('h'), ch('i')}},
    // Mouse reports are no keys, but tell that the pointer stirred.
    {"SgrMouseMotionIsAPointerReport",
     "\033[<35;10;20M"
     "e",
     {ch('e')},
     true},
    {"SgrMouseReleaseIsAPointerReport", "\033[<0;1;1m", {}, true},
    {"X10MouseReportIsAPointerReportWithItsRawBytes",
     "\033[M !!"
     "\033[M\x20\xFF\x41"
     "f",
     {ch('f')},
     true},
    {"OtherPrivateSequencesAreNoPointerReport",
     "\033[?0;10;20M\033[<0;10;20X\033[=1M"
     "g",
     {ch('g')}},

    // A byte that cannot be inside a sequence abandons it and counts itself
    {"ControlByteAbandonsSequence", "\033[1;5\r", {keys::Enter}},
    {"EscRestartsSequence", "\033[1\033[A", {keys::Up}},
    {"HighByteAbandonsSequence",
     "\033[\xC3\xA9"
     "x",
     {ch('x')}},
    {"DelAbandonsSequence", "\033[1\x7f", {keys::Backspace}},
    {"ControlByteAbandonsSs3", "\033O\t", {keys::Tab}},
    {"ControlByteAbandonsLinuxFunctionKey", "\033[[\r", {keys::Enter}},

    // UTF-8
    {"Utf8CharactersDropped",
     "a\xC3\xA9"
     "b\xE2\x82\xAC"
     "c\xF0\x9F\x98\x80"
     "d",
     {ch('a'), ch('b'), ch('c'), ch('d')}},
    {"StrayAndInvalidBytesDropped",
     "\x80\xBF\xC0\xFF\xF5"
     "h",
     {ch('h')}},
    {"TruncatedUtf8KeepsNextByte",
     "\xE2"
     "a\xF0\x9F\r",
     {ch('a'), keys::Enter}},

    // Bounds: MaxSequenceLength counts from the ESC to the final byte, so 32
    // bytes are a key and 33 are not
    {"SequenceAtLengthLimitDecoded", "\033[" + std::string(28, '0') + "3~", {Delete}},
    {"SequenceOverLengthLimitDropped", "\033[" + std::string(29, '0') + "3~" + "k", {ch('k')}},
    // 257 bytes, so a length count that wrapped at 256 would take it for a short one
    {"VeryLongSequenceDroppedWhole", "\033[" + repeat("1;", 127) + "A" + "k", {ch('k')}},
    {"HugeParametersDoNotWrapOntoKeys",
     "\033[65539~\033[4294967299~\033[18446744073709551619~"
     "m",
     {ch('m')}},

    // The kitty keyboard protocol: the keys the same presses give without it
    {"KittyEscNeedsNoWait", "\033[27u\033[27;1u\033[27;3u", {keys::Esc, keys::Esc, keys::Esc}},
    {"KittyCtrlLetters", "\033[99;5u\033[97;5u\033[122;6u", {ch(3), ch(1), ch(26)}},
    {"KittyCtrlSpaceIsCtrlAt", "\033[32;5u", {ext(3)}},
    {"KittyAltChordsDropped", "\033[13;3u\033[120;3u\033[99;7u\033[13;9u", {}},
    {"KittyEnterTabBackspace",
     "\033[13u\033[13;2u\033[9u\033[9;2u\033[127u\033[13;5u",
     {keys::Enter, keys::Enter, keys::Tab, ext(15), keys::Backspace, keys::Enter}},
    {"KittyKeypad",
     "\033[57414u\033[57399u\033[57413u\033[57417u\033[57418;1u\033[57427u",
     {keys::Enter, ch('0'), ch('+'), keys::Left, keys::Right, ext(76)}},
    {"KittyLockBitsIgnored", "\033[99;69u\033[27;129u", {ch(3), keys::Esc}},
    {"KittyAlternatesAndTextSkipped", "\033[97:65;2u\033[97;1;97u", {ch('A'), ch('a')}},
    {"KittyReleaseDropped", "\033[99;5:3u\033[99;5:1u", {ch(3)}},
    {"KittyFunctionalKeysWithoutPcStringDropped", "\033[57358u\033[57441;2u\033[233u", {}},
    {"KittyFlagsReplyDropped", "\033[?1ux", {ch('x')}},

    {"Garbage", "\x01\033[;;;;~\033O;\x02\xFE\033[[\x7f", {ch(1), ch(2), keys::Backspace}},

    // Input that ends inside a sequence, settled by the terminal's silence
    {"TrailingEscIsEsc", "q\033", {ch('q'), keys::Esc}},
    {"TrailingPartialSequenceDropped", "r\033[1;", {ch('r')}},
    {"TrailingPartialMouseReportDropped", "s\033[M ", {ch('s')}},
    {"TrailingPartialSgrMouseReportDropped", "s\033[<35;1", {ch('s')}},
    {"TrailingPartialStringDropped", "t\033]0;ti", {ch('t')}},
    {"TrailingStringEscapeDropped", "u\033P1\033", {ch('u')}},
    {"TrailingAltEscIsEsc", "v\033\033", {ch('v'), keys::Esc}},
};

// Keeps gtest from dumping the raw bytes of a failing row.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Each TEST_P on this class runs once for each row, so a new row is covered by all three ways of
// feeding.
class DecoderTable : public testing::TestWithParam<Case> {};

TEST_P(DecoderTable, WholeInput) {
    const Case& c = GetParam();
    SCOPED_TRACE(describeBytes(c.bytes));
    TerminalKeyDecoder decoder;
    decoder.feed(asBytes(c.bytes), Start);
    // The inner drain runs before settle ticks, so finished keys are taken first and the tick adds
    // only what the silence decides.
    EXPECT_EQ(describe(settle(decoder, drain(decoder), Start)), describe(c.expected));
    // Asked after settling, so that a report cut off by the end of input would also show here if
    // it were wrongly counted.
    EXPECT_EQ(decoder.takePointerReport(), c.pointer);
    EXPECT_FALSE(decoder.takePointerReport()) << "told twice";
}

TEST_P(DecoderTable, SplitAtEveryPositionIntoTwoReads) {
    const Case& c = GetParam();
    SCOPED_TRACE(describeBytes(c.bytes));
    const std::string_view bytes = c.bytes;
    // Both ends are included: "\033[A" is cut at 0, 1, 2 and 3, so one of the two reads is empty
    // at the first and last cut. The decoder is new for each cut, so nothing carries over.
    for (std::size_t split = 0; split <= bytes.size(); ++split) {
        TerminalKeyDecoder decoder;
        decoder.feed(asBytes(bytes.substr(0, split)), Start);
        Keys keys = drain(decoder);
        // Taking the report clears it, so the answer is kept here and joined with the one after
        // the second read.
        bool pointer = decoder.takePointerReport();
        // No tick comes between the two reads, so a sequence cut in the middle has to continue.
        decoder.feed(asBytes(bytes.substr(split)), Start + 1ms);
        for (const KeyString& key : drain(decoder)) keys.push_back(key);
        ASSERT_EQ(describe(settle(decoder, keys, Start + 1ms)), describe(c.expected))
            << "split at " << split;
        ASSERT_EQ(pointer || decoder.takePointerReport(), c.pointer) << "split at " << split;
    }
}

// Each byte comes just short of the wait after the one before, with a poll
// that found nothing in between: the wait runs from the latest byte.
TEST_P(DecoderTable, ByteByByteWithSilentPollsShortOfTheWait) {
    const Case& c = GetParam();
    SCOPED_TRACE(describeBytes(c.bytes));
    TerminalKeyDecoder decoder;
    Keys keys;
    Clock::time_point now = Start;
    bool pointer = false;
    for (const char b : c.bytes) {
        // The next byte arrives at the very time of the tick before it, so the clock does not run
        // backwards.
        now += Wait - 1ms;
        decoder.feed(asBytes(std::string_view(&b, 1)), now);
        decoder.tick(now + Wait - 1ms);
        for (const KeyString& key : drain(decoder)) keys.push_back(key);
        // The call stands first so that the report is taken in every round, even once pointer is
        // true.
        pointer = decoder.takePointerReport() || pointer;
    }
    EXPECT_EQ(describe(settle(decoder, keys, now)), describe(c.expected));
    EXPECT_EQ(pointer, c.pointer);
}

INSTANTIATE_TEST_SUITE_P(Sequences, DecoderTable, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& info) {
                             // Gives names such as Sequences/DecoderTable.WholeInput/CsiArrows in
                             // place of row numbers, so one row can be picked with a test filter.
                             return std::string(info.param.name);
                         });

TEST(LoneEsc, BecomesEscExactlyAtTheDeadline) {
    TerminalKeyDecoder decoder;
    // With nothing pending there is no time to wake up for, so the deadline is empty.
    EXPECT_FALSE(decoder.deadline());
    decoder.feed(asBytes("\033"), Start);
    EXPECT_TRUE(decoder.pending());
    EXPECT_EQ(decoder.deadline(), Start + Wait);

    decoder.tick(Start + Wait - 1ms);
    EXPECT_FALSE(decoder.takeKey());
    EXPECT_TRUE(decoder.pending());

    // The deadline itself already counts as silence, so a caller that sleeps until deadline() and
    // then ticks gets the key without another round.
    decoder.tick(Start + Wait);
    EXPECT_EQ(describe(drain(decoder)), describe({keys::Esc}));
    EXPECT_FALSE(decoder.pending());
    EXPECT_FALSE(decoder.deadline());
}

TEST(LoneEsc, BracketWithinTheWaitStartsASequence) {
    TerminalKeyDecoder decoder;
    decoder.feed(asBytes("\033"), Start);
    // The fixed times need a Wait above 30 ms and of at most 60 ms. With 30 or less the tick would
    // also end the bracket's wait, and with more than 60 it would not be past that of the ESC.
    decoder.feed(asBytes("["), Start + 30ms);
    decoder.tick(Start + 60ms);  // past the ESC's wait, not the bracket's
    EXPECT_FALSE(decoder.takeKey());
    decoder.feed(asBytes("A"), Start + 70ms);
    EXPECT_EQ(describe(drain(decoder)), describe({keys::Up}));
    EXPECT_FALSE(decoder.pending());
}

TEST(LoneEsc, BytesAfterTheSettledEscAreTypedKeys) {
    TerminalKeyDecoder decoder;
    decoder.feed(asBytes("\033"), Start);
    decoder.tick(Start + Wait);
    // The same bytes after a tick that settled the ESC are ordinary characters: the decoder has
    // gone back to its starting state and keeps no memory of the ESC.
    decoder.feed(asBytes("[A"), Start + Wait + 1ms);
    EXPECT_EQ(describe(drain(decoder)), describe({keys::Esc, ch('['), ch('A')}));
}

// Only a poll that found nothing may conclude that the terminal went silent;
// bytes read late by a busy program still belong to the sequence.
TEST(LoneEsc, LateBytesWithoutASilentPollContinueTheSequence) {
    TerminalKeyDecoder decoder;
    decoder.feed(asBytes("\033"), Start);
    // A whole second passes, yet feed alone must not settle the ESC; only tick does that.
    decoder.feed(asBytes("[C"), Start + 1s);
    EXPECT_EQ(describe(drain(decoder)), describe({keys::Right}));
}

TEST(LoneEsc, KeysBeforeItAreAvailableAtOnce) {
    TerminalKeyDecoder decoder;
    decoder.feed(asBytes("ab\033"), Start);
    EXPECT_EQ(describe(drain(decoder)), describe({ch('a'), ch('b')}));
    // The ESC does not hold back the letters before it, but it is still undecided itself.
    EXPECT_TRUE(decoder.pending());
}

TEST(KeyQueue, AFloodKeepsItsFirstKeysAndTheLastOne) {
    TerminalKeyDecoder decoder;
    // A thousand letters and then Down. The queue overflows only while MaxQueuedKeys is at most
    // 1000, so raising it beyond that calls for a longer flood.
    const std::string flood = repeat("ab", 500) + "\033[B";
    decoder.feed(asBytes(flood), Start);
    Keys expected;
    // Fills all places but one, and Down takes the last. With room for four keys the result would
    // be a, b, a, Down.
    for (std::size_t i = 0; i + 1 < TerminalKeyDecoder::MaxQueuedKeys; ++i)
        expected.push_back(ch(i % 2 ? 'b' : 'a'));
    expected.push_back(keys::Down);
    EXPECT_EQ(describe(drain(decoder)), describe(expected));
    // Letters lost in the flood must not turn up later: after the drain, the new key comes out
    // alone.
    decoder.feed(asBytes("c"), Start + 1ms);
    EXPECT_EQ(describe(drain(decoder)), describe({ch('c')})) << "room again once taken";
}

TEST(StalledSequence, IsDroppedSoItCannotEatTheNextKey) {
    TerminalKeyDecoder decoder;
    decoder.feed(asBytes("\033["), Start);  // Alt+[
    // Unlike a lone ESC, an unfinished sequence gives no key when the wait ends. Without this tick
    // the C below would complete it and come out as Right.
    decoder.tick(Start + Wait);
    EXPECT_FALSE(decoder.pending());
    decoder.feed(asBytes("C"), Start + 1s);
    EXPECT_EQ(describe(drain(decoder)), describe({ch('C')}));
}

}  // namespace
}  // namespace rays
