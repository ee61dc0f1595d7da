#include "terminal/terminal_frame_writer.h"

#include <charconv>

namespace rays {

namespace {

constexpr std::string_view BeginSynchronized = "\x1b[?2026h";
constexpr std::string_view EndSynchronized = "\x1b[?2026l";
constexpr std::string_view BlackBackground = "\x1b[40m";
constexpr std::string_view ClearScreen = "\x1b[2J";

int utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

void appendNumber(std::string& out, int value) {
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

}  // namespace

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void BrailleFrameWriter::setColour(int colour) {
    if (colours_ == TerminalColours::None || colour == colour_) return;
    out_ += "\x1b[";
    if (colours_ == TerminalColours::Eight) {
        // Bold stands for the intensity bit; it is sent only when that bit
        // changes, or when the frame does not know it yet.
        const bool bright = (colour & 8) != 0;
        if (colour_ < 0 || bright != ((colour_ & 8) != 0)) out_ += bright ? "1;" : "22;";
        appendNumber(out_, sgrForeground(colour & 7));
    } else {
        appendNumber(out_, sgrForeground(colour));
    }
    out_ += 'm';
    colour_ = colour;
}

void BrailleFrameWriter::moveTo(const CellGrid& grid, int col, int row) {
    if (cursor_.col == col && cursor_.row == row) return;
    const CursorMove move = cheapestCursorMove(cursor_, col, row);
    // Just to the right on the same row, reprinting what is already there
    // may be shorter: blanks always, glyphs only in the colour now set.
    if (cursor_.row == row && cursor_.col != CursorPlace::Unknown && col > cursor_.col &&
        col - cursor_.col <= move.length) {
        int reprint = 0;
        for (int c = cursor_.col; c < col && reprint < move.length; ++c) {
            const TerminalCell& cell = grid.at(c, row);
            if (cell.glyph != U' ' && cell.colour != colour_ && colours_ != TerminalColours::None) {
                reprint = move.length;
                break;
            }
            reprint += utf8Length(cell.glyph);
        }
        if (reprint < move.length) {
            for (int c = cursor_.col; c < col; ++c) appendUtf8(out_, grid.at(c, row).glyph);
            cursor_.col = col;
            return;
        }
    }
    out_.append(move.view());
    cursor_ = {col, row};
}

std::string_view BrailleFrameWriter::nextFrame(const CellGrid& grid) {
    const std::string_view frame = frameBetween(fullRedraw_ ? nullptr : &shown_, grid);
    shown_ = grid;
    fullRedraw_ = false;
    return frame;
}

std::string_view BrailleFrameWriter::frameBetween(const CellGrid* shown, const CellGrid& grid) {
    const bool full =
        !shown || grid.cols != shown->cols || grid.rows != shown->rows || grid.area != shown->area;
    if (!full && grid.cells == shown->cells) return {};

    out_.clear();
    out_ += BeginSynchronized;
    if (colours_ != TerminalColours::None) out_ += BlackBackground;
    if (full) out_ += ClearScreen;

    colour_ = -1;
    cursor_ = {};
    // Not full, the two grids hold the same area: their cells line up.
    const CellRect& area = grid.area;
    std::size_t index = 0;
    for (int row = area.top; row < area.top + area.rows; ++row) {
        for (int col = area.left; col < area.left + area.cols; ++col, ++index) {
            const TerminalCell& cell = grid.cells[index];
            if (full ? cell.glyph == U' ' : cell == shown->cells[index]) continue;
            moveTo(grid, col, row);
            // A blank shows only the background, so it needs no foreground.
            if (cell.glyph != U' ') setColour(cell.colour);
            appendUtf8(out_, cell.glyph);
            // Every glyph here is one cell wide.
            cursor_.col = col + 1 < grid.cols ? col + 1 : CursorPlace::Unknown;
        }
    }
    out_ += EndSynchronized;
    return out_;
}

}  // namespace rays
