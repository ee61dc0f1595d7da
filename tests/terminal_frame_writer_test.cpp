/*
 * Checks the bytes that turn one grid of terminal cells into the next, in two ways. Where the
 * shortest output is wanted, it is compared byte for byte with sequences written out by hand;
 * elsewhere it is fed to a TerminalModel, whose screen is then compared with the grid. A
 * BrailleFrameWriter remembers the grid it wrote last, so the order of nextFrame calls matters: a
 * frame of changes makes sense only on a terminal that got the frames before it, and a test that
 * wants a first frame makes a new writer.
 */
#include "terminal/terminal_frame_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "terminal_model.h"

namespace rays {
namespace {

using test::expectShows;
using test::TerminalModel;

std::unique_ptr<Page> blankPage() { return std::make_unique<Page>(Page{}); }

void setPixel(Page& page, int x, int y, int colour) {
    page[y * ScreenWidth + x] = static_cast<std::uint8_t>(colour);
}

// A grid that holds the whole terminal.
CellGrid blankGrid(int cols, int rows) {
    return {cols,
            rows,
            {0, 0, cols, rows},
            std::vector<TerminalCell>(static_cast<std::size_t>(cols) * rows)};
}

// Cells lie row by row: in a 10 x 3 grid, column 2 of row 1 is cell 12. Neither coordinate is
// checked, so both must lie inside the grid.
void setCell(CellGrid& grid, int col, int row, TerminalCell cell) {
    grid.cells[static_cast<std::size_t>(row) * grid.cols + col] = cell;
}

using CellChanges = std::vector<std::pair<std::pair<int, int>, TerminalCell>>;

// A cell listed twice keeps its last entry. Otherwise the order of the list does not matter, since
// the writer sees only the finished grid.
void apply(CellGrid& grid, const CellChanges& changes) {
    for (const auto& [where, cell] : changes) setCell(grid, where.first, where.second, cell);
}

// For failure messages: bytes from 0x80 up become a tilde each, so a braille glyph, three bytes in
// UTF-8, reads as ~~~.
std::string printable(std::string_view bytes) {
    std::string out;
    for (const unsigned char c : bytes) {
        if (c == 0x1b)
            out += "ESC";
        else if (c == '\r')
            out += "CR";
        else if (c == '\b')
            out += "BS";
        else if (c >= 0x80)
            out += "~";
        else
            out += static_cast<char>(c);
    }
    return out;
}

// The dots are the low eight bits of the code point: 0x01 gives U+2801, sent as e2 a0 81, and 0xFF
// gives U+28FF, sent as e2 a3 bf. Bits outside 0 to 255 would leave the braille block.
constexpr TerminalCell Dots(int bits, int colour) {
    return {BrailleBlank + static_cast<char32_t>(bits), static_cast<std::uint8_t>(colour)};
}

// The red and blue bits trade places and the bright half starts at 90: colour 1 is 34, colour 4 is
// 31, and colour 12 is 91.
TEST(SgrForeground, MapsCgaColourNumbersOntoAnsiOrder) {
    // CGA: 1 blue, 2 green, 4 red; ANSI: 31 red, 32 green, 34 blue.
    const int expected[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
    for (int colour = 0; colour < 16; ++colour) {
        EXPECT_EQ(sgrForeground(colour), expected[colour]) << "colour " << colour;
    }
}

// Each step changes some cells of a 10 x 3 grid that starts with a few lit
// cells, and must write exactly the expected frame, then nothing.
TEST(BrailleFrameWriter, WritesChangedCellsInTheFewestBytes) {
    // Mode 2026 brackets the frame as one synchronized update, so a terminal that supports it
    // shows no half-written picture; 40 sets the black background anew for each frame.
    const std::string begin = "\x1b[?2026h\x1b[40m";
    const std::string end = "\x1b[?2026l";
    struct Step {
        const char* name;
        CellChanges changes;
        std::string expected;  // between begin and end
    };
    // The steps build on one another: the glyph at column 5 of row 2, lit by the third step, is
    // the one the fifth has to pass over, so reordering or removing a step changes what later ones
    // must write. A blank costs one byte and a braille glyph three, against three for ESC[C and
    // four for ESC[2C; that decides between reprinting a gap and moving over it.
    const Step steps[] = {
        {"one cell: an absolute move and the colour, never assumed from an earlier frame",
         {{{2, 1}, Dots(0x01, 9)}},
         "\x1b[2;3H\x1b[94m\xe2\xa0\x81"},
        {"a run shares one move; the colour is set when it changes; a blank needs none",
         {{{1, 0}, Dots(0x03, 9)}, {{2, 0}, Dots(0x07, 9)}, {{3, 0}, Dots(0xFF, 12)}, {{2, 1}, {}}},
         "\x1b[1;2H\x1b[94m\xe2\xa0\x83\xe2\xa0\x87\x1b[91m\xe2\xa3\xbf\x1b[2;3H "},
        {"a gap of a blank is reprinted, cheaper than a move",
         {{{5, 2}, Dots(0x01, 9)}, {{7, 2}, Dots(0x02, 9)}},
         "\x1b[3;6H\x1b[94m\xe2\xa0\x81 \xe2\xa0\x82"},
        {"two blanks reprinted are shorter than a move",
         {{{4, 1}, Dots(0x04, 9)}, {{7, 1}, Dots(0x08, 9)}},
         "\x1b[2;5H\x1b[94m\xe2\xa0\x84  \xe2\xa0\x88"},
        {"a glyph in the colour set, as long as the move, is moved over",
         {{{4, 2}, Dots(0x05, 9)}, {{6, 2}, Dots(0x09, 9)}},
         "\x1b[3;5H\x1b[94m\xe2\xa0\x85\x1b[C\xe2\xa0\x89"},
        {"a gap in another colour is moved over",
         {{{0, 0}, Dots(0x01, 9)}, {{2, 0}, Dots(0x10, 9)}},
         "\x1b[H\x1b[94m\xe2\xa0\x81\x1b[C\xe2\xa0\x90"},
        {"the next row: down and back",
         {{{3, 1}, Dots(0x01, 2)}, {{3, 2}, Dots(0x01, 2)}},
         "\x1b[2;4H\x1b[32m\xe2\xa0\x81\x1b[B\b\xe2\xa0\x81"},
        {"after the last column the margin allows only a CR or an absolute move",
         {{{9, 0}, Dots(0x01, 2)}, {{0, 0}, {}}, {{0, 1}, Dots(0x01, 2)}},
         "\x1b[H \x1b[8C\x1b[32m\xe2\xa0\x81\x1b[2H\xe2\xa0\x81"},
    };
    BrailleFrameWriter writer;
    CellGrid grid = blankGrid(10, 3);
    setCell(grid, 2, 0, Dots(0x40, 12));
    // This first frame is a full redraw and is not compared; it gives the writer the grid against
    // which the steps are differences.
    ASSERT_FALSE(writer.nextFrame(grid).empty());
    EXPECT_EQ(writer.nextFrame(grid), "") << "an unchanged grid writes nothing";
    for (const Step& step : steps) {
        apply(grid, step.changes);
        const std::string expected = begin + step.expected + end;
        const std::string actual(writer.nextFrame(grid));
        EXPECT_EQ(actual, expected) << step.name << "\n  expected " << printable(expected)
                                    << "\n  actual   " << printable(actual);
        EXPECT_EQ(writer.nextFrame(grid), "") << step.name << ", written again";
    }
}

TEST(BrailleFrameWriter, FullRedrawClearsToBlackAndDrawsTheLitCells) {
    auto page = blankPage();
    for (int i = 0; i < 40; ++i)
        setPixel(*page, (i * 37) % ScreenWidth, (i * 53) % ScreenHeight, 9 + i % 3);
    const CellGrid small = renderBraillePicture(*page, {80, 24});
    const CellGrid large = renderBraillePicture(*page, {100, 40});
    const CellGrid message = renderBraillePicture(*page, {80, 8});
    // The same terminal size with another area: the picture has moved.
    const CellGrid moved = [&] {
        // The cells stay as they were, so only the changed area can tell the writer to redraw.
        CellGrid grid = small;
        grid.area.left += 1;
        return grid;
    }();

    struct Case {
        const char* name;
        bool forced;  // forceFullRedraw before the frame
        const CellGrid* before;
        const CellGrid* grid;
    };
    const Case cases[] = {
        {"first frame", false, nullptr, &small},
        {"after a resize", false, &large, &small},
        {"forced with the same grid", true, &small, &small},
        {"the area moved", false, &small, &moved},
        {"the message after the picture", false, &large, &message},
    };
    for (const Case& c : cases) {
        BrailleFrameWriter writer;
        if (c.before) writer.nextFrame(*c.before);
        if (c.forced) writer.forceFullRedraw();
        const std::string bytes(writer.nextFrame(*c.grid));
        // A terminal left with stray text in another colour.
        TerminalModel terminal(c.grid->cols, c.grid->rows);
        terminal.feed("\x1b[1;1H\x1b[31;47mleftover");
        // The terminal gets only the frame under test, not the one before it, so that frame must
        // draw the whole grid by itself.
        terminal.feed(bytes);
        EXPECT_TRUE(bytes.starts_with("\x1b[?2026h")) << c.name;
        EXPECT_TRUE(bytes.ends_with("\x1b[?2026l")) << c.name;
        EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos) << c.name;
        int lit = 0;
        for (const TerminalCell& cell : c.grid->cells) lit += cell.glyph != U' ';
        // The 8 taken off are the letters of the stray text. With 40 lit cells the frame may write
        // 40 to 60 glyphs, which leaves room for blanks reprinted where that is shorter than a
        // move.
        EXPECT_GE(terminal.glyphsWritten() - 8, lit) << c.name << ": every lit cell is written";
        EXPECT_LE(terminal.glyphsWritten() - 8, lit + lit / 2)
            << c.name << ": blanks are left to the clearing";
        expectShows(terminal, *c.grid, c.name);
        EXPECT_EQ(writer.nextFrame(*c.grid), "") << c.name << ", then unchanged";
    }
}

// Frames of a changing picture replayed on a terminal always leave it showing
// the latest grid, even when something writes in other colours between them.
TEST(BrailleFrameWriter, ReplayedFramesReproduceEveryGrid) {
    for (const TerminalSize size :
         {TerminalSize{90, 30}, TerminalSize{64, 24}, TerminalSize{200, 66}}) {
        // Writer, terminal and page live through all twelve frames, so each frame builds on what
        // the earlier ones left.
        BrailleFrameWriter writer;
        TerminalModel terminal(size.cols, size.rows);
        auto page = blankPage();
        for (int frame = 0; frame < 12; ++frame) {
            // Points come and go, and change colour, from frame to frame.
            for (int i = 0; i < 60; ++i) {
                const int x = (i * 41 + frame * 13) % ScreenWidth;
                const int y = (i * 29 + frame * 7) % ScreenHeight;
                // A quarter of the points are erased with 0, the others get 1 to 15: in frame 0,
                // point 4 is erased and point 5 gets colour 6.
                setPixel(*page, x, y, (frame + i) % 4 == 0 ? 0 : 1 + (i + frame) % 15);
            }
            const CellGrid grid = renderBraillePicture(*page, size);
            const std::string bytes(writer.nextFrame(grid));
            terminal.feed(bytes);
            const std::string when = std::to_string(size.cols) + "x" + std::to_string(size.rows) +
                                     ", frame " + std::to_string(frame);
            expectShows(terminal, grid, when);
            if (frame > 0) {
                EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos) << when;
            }
            // Drops the black background and leaves another foreground set, so the next frame
            // comes out wrong unless it states both itself.
            terminal.feed("\x1b[0m\x1b[33m");
        }
    }
}

// Fewer colours change only the colour sequences: eight colours show the
// bright ones bold, and none sends no colour sequence at all.
TEST(BrailleFrameWriter, FollowsTheColoursTheTerminalHas) {
    auto page = blankPage();
    for (int i = 0; i < 200; ++i)
        setPixel(*page, (i * 37) % ScreenWidth, (i * 53) % ScreenHeight, 1 + i % 15);
    const TerminalSize size{80, 30};
    const CellGrid first = renderBraillePicture(*page, size);
    // Colours 9 to 15 go on top of the first points, which are not erased beforehand.
    for (int i = 0; i < 200; ++i)
        setPixel(*page, (i * 31) % ScreenWidth, (i * 59) % ScreenHeight, 1 + i % 7 + 8);
    const CellGrid second = renderBraillePicture(*page, size);

    {
        BrailleFrameWriter writer(TerminalColours::Eight);
        TerminalModel terminal(size.cols, size.rows);
        // Both grids go through one writer and one terminal, so boldness must also come out right
        // across a frame of changes.
        for (const CellGrid* grid : {&first, &second}) {
            terminal.feed(writer.nextFrame(*grid));
            ASSERT_TRUE(terminal.faults().empty()) << terminal.faults().front();
            for (int row = 0; row < size.rows; ++row) {
                for (int col = 0; col < size.cols; ++col) {
                    const TerminalCell& want = grid->at(col, row);
                    const TerminalModel::Cell& got = terminal.at(col, row);
                    ASSERT_EQ(got.glyph, want.glyph) << "cell (" << col << ", " << row << ")";
                    ASSERT_EQ(got.background, 40);
                    // A blank shows no foreground, so its colour and boldness are free; its
                    // background, checked above, is not.
                    if (want.glyph == U' ') continue;
                    // Colour 12 is 4 with the bright bit, so it must show as 31 and bold.
                    ASSERT_EQ(got.foreground, sgrForeground(want.colour & 7))
                        << "cell (" << col << ", " << row << ")";
                    ASSERT_EQ(got.bold, want.colour >= 8) << "cell (" << col << ", " << row << ")";
                }
            }
        }
    }
    {
        BrailleFrameWriter writer(TerminalColours::None);
        TerminalModel terminal(size.cols, size.rows);
        for (const CellGrid* grid : {&first, &second}) {
            terminal.feed(writer.nextFrame(*grid));
            ASSERT_TRUE(terminal.faults().empty()) << terminal.faults().front();
            // Glyphs are all that is left to compare below, as this writer may not even set the
            // black background.
            EXPECT_FALSE(terminal.sawColour()) << "a colour sequence without colours";
            for (int row = 0; row < size.rows; ++row) {
                for (int col = 0; col < size.cols; ++col) {
                    ASSERT_EQ(terminal.at(col, row).glyph, grid->at(col, row).glyph)
                        << "cell (" << col << ", " << row << ")";
                }
            }
        }
    }
}

}  // namespace
}  // namespace rays
