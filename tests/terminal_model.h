#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/braille_picture.h"
#include "terminal/terminal_frame_writer.h"

namespace rays::test {

// A terminal just good enough to check the frame writer: cursor moves
// (CUP, CUU, CUD, CUF, CUB, CR, BS), SGR colours and bold, clearing,
// synchronized-output brackets and UTF-8 text. Anything else in the stream, a
// move that would leave the screen, a relative move from the margin (where
// terminals disagree), or a glyph written past the right margin (which a
// real terminal would wrap and so shift everything after it), is recorded as
// a fault.
class TerminalModel {
public:
    struct Cell {
        char32_t glyph = U'?';  // not yet written: neither blank nor braille
        int foreground = 39;
        int background = 49;
        bool bold = false;
        bool operator==(const Cell&) const = default;
    };

    TerminalModel(int cols, int rows)
        : cols_(cols), rows_(rows), cells_(static_cast<std::size_t>(cols) * rows) {}

    // Bytes may come in pieces that split a sequence or a character, as
    // they do from a real terminal's writer; the incomplete end waits for
    // the next piece. An escape inside a sequence cancels it, and a broken
    // character shows as U+FFFD, as in a real terminal.
    void feed(std::string_view piece) {
        pending_.append(piece);
        const std::string_view bytes = pending_;
        std::size_t i = 0;
        while (i < bytes.size()) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if (byte == 0x1b) {
                const std::size_t next = control(bytes, i);
                if (next == i) break;  // incomplete
                i = next;
            } else if (byte == '\r') {
                col_ = 0;
                ++i;
            } else if (byte == '\b') {
                if (col_ >= cols_) faults_.push_back("BS at the margin");
                if (col_ > 0) --col_;
                ++i;
            } else if (byte < 0x20) {
                faults_.push_back("control byte " + std::to_string(byte));
                ++i;
            } else {
                const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
                std::size_t k = 1;
                while (k < length && i + k < bytes.size() &&
                       (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80)
                    ++k;
                if (k < length && i + k == bytes.size()) break;  // incomplete
                if (k < length) {
                    put(U'\uFFFD');
                    i += k;
                    continue;
                }
                char32_t c = length == 1 ? byte : byte & (0x7F >> length);
                for (k = 1; k < length; ++k)
                    c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
                put(c);
                i += length;
            }
        }
        pending_.erase(0, i);
    }

    const Cell& at(int col, int row) const {
        return cells_[static_cast<std::size_t>(row) * cols_ + col];
    }
    int glyphsWritten() const { return glyphsWritten_; }
    const std::vector<std::string>& faults() const { return faults_; }
    bool insideSynchronized() const { return synchronized_; }
    bool sawColour() const { return sawColour_; }

private:
    // The index after the sequence at i; i itself when it is not complete.
    std::size_t control(std::string_view bytes, std::size_t i) {
        if (i + 1 >= bytes.size()) return i;
        if (bytes[i + 1] != '[') {
            faults_.push_back("escape without [");
            return i + 1;
        }
        std::size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) {
            if (bytes[end] == 0x1b) return end;  // cancelled by the next one
            ++end;
        }
        if (end == bytes.size()) return i;
        const std::string params(bytes.substr(i + 2, end - i - 2));
        const char final = bytes[end];
        std::vector<int> numbers;
        std::istringstream in(!params.empty() && params[0] == '?' ? params.substr(1) : params);
        for (std::string part; std::getline(in, part, ';');)
            numbers.push_back(part.empty() ? 0 : std::stoi(part));
        const int count = numbers.empty() || numbers[0] == 0 ? 1 : numbers[0];
        if (params == "?2026" && final == 'h') {
            // Again inside one is allowed: a frame cut short by a failed
            // write is followed by a full redraw's.
            synchronized_ = true;
        } else if (params == "?2026" && final == 'l') {
            if (!synchronized_) faults_.push_back("?2026l without ?2026h");
            synchronized_ = false;
        } else if (final == 'H' && numbers.size() <= 2) {
            row_ = (numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 1) - 1;
            col_ = (numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1) - 1;
            if (row_ >= rows_ || col_ >= cols_) faults_.push_back("cursor off screen");
        } else if (final >= 'A' && final <= 'D' && numbers.size() <= 1) {
            if (row_ < 0 || col_ < 0) faults_.push_back("relative move from nowhere");
            if (col_ >= cols_ && final != 'A' && final != 'B')
                faults_.push_back("relative move from the margin");
            if (final == 'A') row_ -= count;
            if (final == 'B') row_ += count;
            if (final == 'C') col_ += count;
            if (final == 'D') col_ -= count;
            // Up and down from the margin keep the cursor there, as a
            // terminal keeps its column.
            const bool atMargin = col_ == cols_ && (final == 'A' || final == 'B');
            if (row_ < 0 || row_ >= rows_ || col_ < 0 || (col_ >= cols_ && !atMargin))
                faults_.push_back("moved off screen");
        } else if (final == 'm') {
            sawColour_ = true;
            if (numbers.empty()) numbers.push_back(0);
            for (const int n : numbers) {
                if (n == 0) {
                    foreground_ = 39, background_ = 49, bold_ = false;
                } else if (n == 1) {
                    bold_ = true;
                } else if (n == 22) {
                    bold_ = false;
                } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
                    foreground_ = n;
                } else if (n >= 40 && n <= 47) {
                    background_ = n;
                } else {
                    faults_.push_back("SGR " + std::to_string(n));
                }
            }
        } else if (final == 'J' && params == "2") {
            for (Cell& cell : cells_) cell = {U' ', foreground_, background_, false};
        } else {
            faults_.push_back("unexpected control " + params + final);
        }
        return end + 1;
    }

    void put(char32_t c) {
        if (row_ < 0 || col_ < 0 || col_ >= cols_) {
            faults_.push_back("glyph written at (" + std::to_string(col_) + ", " +
                              std::to_string(row_) + ")");
            return;
        }
        cells_[static_cast<std::size_t>(row_) * cols_ + col_] = {c, foreground_, background_,
                                                                 bold_};
        ++col_;  // at the last column this leaves the cursor at the margin
        ++glyphsWritten_;
    }

    int cols_, rows_;
    std::vector<Cell> cells_;
    int col_ = -1, row_ = -1;
    int foreground_ = 39, background_ = 49;
    bool bold_ = false;
    bool synchronized_ = false;
    bool sawColour_ = false;
    int glyphsWritten_ = 0;
    std::vector<std::string> faults_;
    std::string pending_;
};

// What the terminal must show for a grid: every cell on black, non-blank
// glyphs in their colour (a blank's foreground does not show).
inline void expectShows(const TerminalModel& terminal, const CellGrid& grid,
                        const std::string& when) {
    ASSERT_TRUE(terminal.faults().empty()) << when << ": " << terminal.faults().front();
    EXPECT_FALSE(terminal.insideSynchronized()) << when;
    for (int row = 0; row < grid.rows; ++row) {
        for (int col = 0; col < grid.cols; ++col) {
            const TerminalCell& want = grid.at(col, row);
            const TerminalModel::Cell& got = terminal.at(col, row);
            ASSERT_EQ(got.glyph, want.glyph) << when << ", cell (" << col << ", " << row << ")";
            ASSERT_EQ(got.background, 40) << when << ", cell (" << col << ", " << row << ")";
            if (want.glyph != U' ') {
                ASSERT_EQ(got.foreground, sgrForeground(want.colour))
                    << when << ", cell (" << col << ", " << row << ")";
            }
        }
    }
}

}  // namespace rays::test
