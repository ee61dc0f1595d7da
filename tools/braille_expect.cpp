// braille-expect: prints the screen the program should show in a text
// terminal of COLS x ROWS for one page, so a test can hold a captured
// terminal against it.
//
//   braille-expect [--colours] PAGE.png COLS ROWS
//
// Without --colours: ROWS lines of glyphs in UTF-8, each with its trailing
// blanks trimmed, the way `tmux capture-pane -p` prints a pane (a braille
// cell with no dots, U+2800, is a glyph and is kept).
// With --colours: ROWS lines of COLS hex digits, each cell's colour number
// (0 for a blank), untrimmed.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "png/png_pages.h"
#include "terminal/braille_picture.h"
#include "terminal/terminal_frame_writer.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: braille-expect [--colours] PAGE.png COLS ROWS\n");
    return 2;
}

bool parseSize(const char* text, int& value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < 1 || parsed > 10000) return false;
    value = static_cast<int>(parsed);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace rays;
    int first = 1;
    bool colours = false;
    if (argc > 1 && std::string_view(argv[1]) == "--colours") {
        colours = true;
        first = 2;
    }
    if (argc - first != 3) return usage();
    TerminalSize size;
    if (!parseSize(argv[first + 1], size.cols) || !parseSize(argv[first + 2], size.rows))
        return usage();

    std::string error;
    const auto page = readPagePng(argv[first], &error);
    if (!page) {
        std::fprintf(stderr, "braille-expect: %s\n", error.c_str());
        return 1;
    }

    const CellGrid grid = renderBraillePicture(*page, size);
    std::string out;
    for (int row = 0; row < grid.rows; ++row) {
        std::string line;
        for (int col = 0; col < grid.cols; ++col) {
            const TerminalCell& cell = grid.at(col, row);
            if (colours) {
                line += "0123456789abcdef"[cell.colour & 15];
            } else {
                appendUtf8(line, cell.glyph);
            }
        }
        if (!colours) line.erase(line.find_last_not_of(' ') + 1);
        out += line;
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
