/*
 * Writes text to standard output, checking once, at construction, whether it is a terminal.
 */
#include "native/text_screen.h"

#include <unistd.h>

#include "posix/write_all.h"

namespace rays {

TextScreen::TextScreen() : isTerminal_(::isatty(STDOUT_FILENO) == 1) {}

void TextScreen::write(std::string_view text) { writeAll(STDOUT_FILENO, text); }

void TextScreen::clear() {
    // Erasing does not move the cursor, so it is homed separately.
    if (isTerminal_) writeAll(STDOUT_FILENO, "\x1b[H\x1b[2J");
}

}  // namespace rays
