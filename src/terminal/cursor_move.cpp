#include "terminal/cursor_move.h"

#include <charconv>
#include <cstdlib>

namespace rays {

namespace {

class MoveBuilder {
public:
    explicit MoveBuilder(CursorMove& move) : move_(move) { move_.length = 0; }

    void byte(char c) { move_.bytes[move_.length++] = c; }
    void number(int n) {
        const auto result =
            std::to_chars(move_.bytes + move_.length, move_.bytes + sizeof move_.bytes, n);
        move_.length = static_cast<int>(result.ptr - move_.bytes);
    }
    // ESC [ n final, with n left out when it is the default 1.
    void relative(int n, char final) {
        if (n == 0) return;
        byte('\x1b');
        byte('[');
        if (n != 1) number(n);
        byte(final);
    }

private:
    CursorMove& move_;
};

int digits(int n) {
    int count = 1;
    for (; n >= 10; n /= 10) ++count;
    return count;
}

// ESC [ n X, the n left out when it is 1; nothing for 0.
int relativeLength(int n) { return n == 0 ? 0 : n == 1 ? 3 : 3 + digits(n); }

int horizontalLength(int at, int col) {
    if (col == at - 1) return 1;  // BS
    return relativeLength(std::abs(col - at));
}

CursorMove absolute(int col, int row) {
    CursorMove move;
    MoveBuilder out(move);
    out.byte('\x1b');
    out.byte('[');
    // Left-out parameters are 1: ESC[H is the top left, ESC[5H row 5 column 1.
    if (row != 0 || col != 0) out.number(row + 1);
    if (col != 0) {
        out.byte(';');
        out.number(col + 1);
    }
    out.byte('H');
    return move;
}

CursorMove relative(CursorPlace from, int col, int row, bool carriageReturn) {
    CursorMove move;
    MoveBuilder out(move);
    if (row < from.row) out.relative(from.row - row, 'A');
    if (row > from.row) out.relative(row - from.row, 'B');
    int at = from.col;
    if (carriageReturn) {
        out.byte('\r');
        at = 0;
    }
    if (col == at - 1) {
        out.byte('\b');
    } else if (col < at) {
        out.relative(at - col, 'D');
    } else {
        out.relative(col - at, 'C');
    }
    return move;
}

}  // namespace

CursorMove cheapestCursorMove(CursorPlace from, int col, int row) {
    // Lengths first, counted as the builders write them; only the shortest
    // is built. This runs for nearly every changed cell of every refresh.
    const int absoluteLength =
        row == 0 && col == 0 ? 3 : 3 + digits(row + 1) + (col == 0 ? 0 : 1 + digits(col + 1));
    if (from.row == CursorPlace::Unknown) return absolute(col, row);
    const int vertical = relativeLength(std::abs(row - from.row));
    const int afterReturnLength = vertical + 1 + horizontalLength(0, col);
    const int directLength = from.col == CursorPlace::Unknown
                                 ? absoluteLength + 1
                                 : vertical + horizontalLength(from.col, col);
    if (absoluteLength <= afterReturnLength && absoluteLength <= directLength)
        return absolute(col, row);
    if (afterReturnLength <= directLength) return relative(from, col, row, true);
    return relative(from, col, row, false);
}

}  // namespace rays
