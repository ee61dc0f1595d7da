#include "terminal/terminal_keys.h"

#include <unistd.h>

#include <cstdint>

namespace rays {

std::optional<KeyString> TerminalKeys::takeKey() {
    modes_.enterRaw();
    std::uint8_t bytes[256];
    const auto now = TerminalKeyDecoder::Clock::now();
    // VMIN 0 and VTIME 0: the read returns at once, empty when nothing came.
    const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (got > 0)
        decoder_.feed({bytes, static_cast<std::size_t>(got)}, now);
    else
        decoder_.tick(now);  // a lone Esc becomes a key once the terminal stays quiet
    return decoder_.takeKey();
}

}  // namespace rays
