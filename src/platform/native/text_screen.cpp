/*
 * Sends text to standard output through one write loop, and decides once, at construction, whether
 * clearing may emit control sequences.
 */
#include "platform/native/text_screen.h"

#include <unistd.h>

#include <cerrno>

namespace rays {

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;  // the reader has gone; nothing useful is left to do
        }
        // write may take only part: 3 of 10 bytes leave 7 for the next turn.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

TextScreen::TextScreen() : isTerminal_(::isatty(STDOUT_FILENO) == 1) {}

void TextScreen::write(std::string_view text) { writeAll(STDOUT_FILENO, text); }

void TextScreen::clear() {
    if (isTerminal_) writeAll(STDOUT_FILENO, "\x1b[H\x1b[2J");
}

}  // namespace rays
