/*
 * Checks which bytes are chosen to bring a terminal's cursor from one place to another. Each case
 * gives a starting place, whose column or row may be unknown, and the exact sequence expected.
 * Places count from 0 but absolute sequences count from 1, so column 41, row 9 becomes "10;42".
 */
#include "terminal/cursor_move.h"

#include <gtest/gtest.h>

#include <string>

namespace rays {
namespace {

// Names the control bytes, so that a failure message shows the sequence and does not move the
// cursor of the terminal it is printed on.
std::string printable(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        if (c == '\x1b')
            out += "ESC";
        else if (c == '\r')
            out += "CR";
        else if (c == '\b')
            out += "BS";
        else
            out += c;
    }
    return out;
}

TEST(CheapestCursorMove, ShortestSequenceWhoseEffectIsCertain) {
    constexpr int Unknown = CursorPlace::Unknown;
    struct Case {
        const char* name;
        CursorPlace from;
        int col, row;
        std::string_view expected;
    };
    // Relative moves carry the distance: 10 to 47 is 37 forward. From (100, 50) to (3, 2) the
    // absolute move takes 6 bytes, against 10 for 48 rows up, a CR and 3 forward. With the column
    // unknown, only a CR or an absolute move can settle it. In the last row, one down and a CR
    // would also take 4 bytes, and the absolute move is preferred.
    const Case cases[] = {
        {"nowhere known: absolute", {Unknown, Unknown}, 41, 9, "\x1b[10;42H"},
        {"absolute to the top left leaves both numbers out", {Unknown, Unknown}, 0, 0, "\x1b[H"},
        {"absolute to column 1 leaves the column out", {Unknown, Unknown}, 0, 11, "\x1b[12H"},
        {"one to the right", {10, 4}, 11, 4, "\x1b[C"},
        {"many to the right", {10, 4}, 47, 4, "\x1b[37C"},
        {"one to the left is a backspace", {10, 4}, 9, 4, "\b"},
        {"many to the left", {50, 4}, 38, 4, "\x1b[12D"},
        {"to column 0 is a carriage return", {50, 4}, 0, 4, "\r"},
        {"near column 0: CR and forward beats back", {50, 4}, 2, 4, "\r\x1b[2C"},
        {"one row down", {7, 4}, 7, 5, "\x1b[B"},
        {"rows up", {7, 40}, 7, 28, "\x1b[12A"},
        {"down and back one", {8, 4}, 7, 5, "\x1b[B\b"},
        {"down to column 0", {30, 49}, 0, 50, "\x1b[B\r"},
        {"at the margin a CR still knows where it goes", {Unknown, 4}, 2, 4, "\r\x1b[2C"},
        {"at the margin no relative column move", {Unknown, 4}, 3, 5, "\x1b[6;4H"},
        {"at the margin, far: absolute", {Unknown, 4}, 100, 50, "\x1b[51;101H"},
        {"far in both: absolute beats two relative moves", {100, 50}, 3, 2, "\x1b[3;4H"},
        {"a tie goes to the absolute move", {Unknown, 0}, 0, 1, "\x1b[2H"},
    };
    for (const Case& c : cases) {
        const CursorMove move = cheapestCursorMove(c.from, c.col, c.row);
        EXPECT_EQ(move.view(), c.expected)
            << c.name << ": from (" << c.from.col << ", " << c.from.row << ") to (" << c.col << ", "
            << c.row << "): expected " << printable(c.expected) << ", got "
            << printable(move.view());
    }
}

}  // namespace
}  // namespace rays
