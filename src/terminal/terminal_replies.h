#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "picture/terminal_graphics.h"
#include "terminal/braille_picture.h"
#include "terminal/kitty_graphics.h"
#include "terminal/pixel_picture.h"

namespace rays {

// What the program asks the terminal at the start, in one write: kitty's
// graphics query, the largest sixel (XTSMGRAPHICS 2;4) and the current sixel
// area (2;1), the cell size (CSI 16 t) and text area (CSI 14 t) in pixels,
// the keyboard protocol (CSI ? u), and last Primary Device Attributes (DA1,
// CSI c). Every terminal answers DA1, and answers in order, so what comes
// before DA1's answer is all the terminal will say; a terminal that knows no
// other question just ignores them.
inline constexpr std::string_view TerminalQueries =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
    "\x1b[?2;4;0S\x1b[?2;1S\x1b[16t\x1b[14t\x1b[?u\x1b[c";
static_assert(TerminalQueries.starts_with(KittyGraphicsQuery));
// The same without kitty's query: tmux takes an APC string for the pane's
// title, and GNU screen for its status line, and neither passes one on to a
// terminal beyond it, so inside them the query is not asked.
inline constexpr std::string_view QueriesWithoutKitty =
    TerminalQueries.substr(std::string_view(KittyGraphicsQuery).size());

// Inside tmux or GNU screen: TERM names one, or the variable each sets is there.
bool insideMultiplexer(std::string_view term, bool tmuxSet, bool stySet);

// What the terminal said about itself.
struct TerminalReplies {
    bool answered = false;                  // DA1's answer came
    bool kittyGraphics = false;             // ESC _ G i=31 ; OK ESC \ .
    bool sixel = false;                     // DA1 holds 4
    bool keyboardProtocol = false;          // ESC [ ? flags u
    std::optional<PixelSize> largestSixel;  // ESC [ ? 2 ; 0 ; w ; h S, the first
    std::optional<PixelSize> sixelArea;     // the second
    std::optional<PixelSize> cell;          // ESC [ 6 ; h ; w t
    std::optional<PixelSize> textArea;      // ESC [ 4 ; h ; w t
};

// Reads the terminal's answers to TerminalQueries out of what it sends, in
// reads that may end anywhere. Whatever is no answer (keys typed meanwhile,
// their sequences whole) is kept, in order, for the key decoder; so is
// everything after DA1's answer, however the reads fell.
class TerminalReplyReader {
public:
    void feed(std::span<const std::uint8_t> bytes);
    bool answered() const { return replies_.answered; }
    const TerminalReplies& replies() const { return replies_; }
    // The bytes that were no answer, once the answers are over (or given
    // up on): an unfinished sequence then counts as keys too.
    std::string takeKeys();

    // Longer sequences are no answer of any terminal: they are dropped.
    static constexpr std::size_t MaxSequence = 256;

private:
    enum class State : std::uint8_t { Ground, Escape, ControlSequence, String, StringEscape };

    void take(std::uint8_t byte);
    void passOn();  // the sequence so far was no answer: it is keys
    void endControlSequence();
    void endString();

    State state_ = State::Ground;
    std::string sequence_;
    std::string keys_;
    TerminalReplies replies_;
    int sixelAnswers_ = 0;
};

// kitty where its query answered OK; sixel where DA1 holds 4 and the largest
// sixel (where the terminal tells it) holds the page pixel for pixel, 320 x
// 240; braille otherwise. What was asked for by name wins.
TerminalGraphics chooseTerminalGraphics(TerminalGraphics asked, const TerminalReplies& replies);

// The text area's size in pixels: the kernel's (TIOCGWINSZ), where the
// terminal sets it; else the cell size the terminal told; else the text area
// or sixel area it told, as `asked` cells, worked back to a cell. None when
// nothing tells.
std::optional<PixelSize> terminalPixels(TerminalSize cells, PixelSize kernel,
                                        const TerminalReplies& replies, TerminalSize asked);

}  // namespace rays
