#include "terminal/terminal_keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "seam/program_end.h"

namespace rays {

TerminalKeys::TerminalKeys(TerminalModes& modes) { modes.enterRaw(); }

int TerminalKeys::descriptor() const { return STDIN_FILENO; }

void TerminalKeys::readOnce() {
    const auto now = TerminalKeyDecoder::Clock::now();
    if (quiet_) {
        quiet_ = false;
        decoder_.tick(now);
        return;
    }
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&input, 1, 0);
    if (ready == 1 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(input.revents & POLLIN))
        throw ProgramEnd{};
    if (ready != 1) {
        decoder_.tick(now);  // a lone Esc becomes a key once the terminal stays quiet
        return;
    }
    std::uint8_t bytes[ReadChunk];
    // VMIN 0 and VTIME 0: the read returns at once. Having been told there
    // is input, finding none is the end of it.
    const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (got > 0) {
        decoder_.feed({bytes, static_cast<std::size_t>(got)}, now);
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        throw ProgramEnd{};
    }
}

void TerminalKeys::typedEarlier(std::string_view bytes) {
    decoder_.feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                  TerminalKeyDecoder::Clock::now());
}

void TerminalKeys::readInto(KeySink& keys) {
    readOnce();
    while (auto key = decoder_.takeKey()) keys.keyTyped(*key);
}

}  // namespace rays
