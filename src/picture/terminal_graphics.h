#pragma once

#include <optional>
#include <string_view>

namespace rays {

// How the picture is drawn inside a terminal: named on the command line,
// chosen from the terminal's answers by the terminal's back end.
enum class TerminalGraphics {
    Auto,     // what the terminal's answers show it can do
    Kitty,    // kitty's graphics protocol: pixels, the pages as frames of one image
    Sixel,    // pixels as a sixel image a refresh
    Braille,  // Unicode braille cells, which every terminal with a cursor shows
};

// "auto", "kitty", "sixel" or "braille"; none for anything else.
constexpr std::optional<TerminalGraphics> parseTerminalGraphics(std::string_view name) {
    if (name == "auto") return TerminalGraphics::Auto;
    if (name == "kitty") return TerminalGraphics::Kitty;
    if (name == "sixel") return TerminalGraphics::Sixel;
    if (name == "braille") return TerminalGraphics::Braille;
    return std::nullopt;
}

}  // namespace rays
