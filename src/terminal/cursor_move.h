#pragma once

#include <string_view>

namespace rays {

// Where the cursor is, as far as the bytes written so far make certain. After
// a glyph in the last column the cursor waits at the margin, where terminals
// disagree about what a relative move starts from: only its row is known.
struct CursorPlace {
    static constexpr int Unknown = -1;
    int col = Unknown;
    int row = Unknown;
    bool operator==(const CursorPlace&) const = default;
};

// The bytes of one cursor move, short enough to live on the stack.
struct CursorMove {
    char bytes[32];
    int length = 0;
    std::string_view view() const { return {bytes, static_cast<std::size_t>(length)}; }
};

// The shortest bytes that put the cursor on (col, row), counted from 0: an
// absolute CUP, or from a known place CUU/CUD for the row and CR, BS, CUF or
// CUB for the column. Only moves whose effect no terminal setting changes:
// no LF (ONLCR may add a CR to it, LNM may too), no tab stops, no CHA (no
// VT100 has it). A tie goes to the absolute move, then to the one after a CR.
CursorMove cheapestCursorMove(CursorPlace from, int col, int row);

}  // namespace rays
