#pragma once

#include <optional>

#include "seam/key_string.h"
#include "terminal/terminal_key_decoder.h"
#include "terminal/terminal_modes.h"

namespace rays {

// Keys typed into the terminal on standard input: raw mode is entered on the
// first poll, and every poll reads what is there without waiting.
//
// A caller takes keys until there are none; each such round reads the
// terminal at most once, ReadChunk bytes at most (the size of a terminal's input buffer), so a huge
// paste reaches the program a chunk per round and never holds up a frame.
//
// A terminal that has hung up (the other end closed: read fails with EIO,
// poll reports POLLHUP, or a read finds the end) ends the program as SIGHUP
// does; without a controlling terminal, as under setsid, no SIGHUP comes.
class TerminalKeys {
public:
    static constexpr std::size_t ReadChunk = 4096;

    explicit TerminalKeys(TerminalModes& modes) : modes_(modes) {}

    // Throws ProgramEnd once the terminal has hung up.
    std::optional<KeyString> takeKey();
    // The descriptor a wait watches for keys, in raw mode by then: in the
    // terminal's line mode a key would not make it readable until Enter.
    int descriptor();
    // When the bytes read so far settle into a key (a lone Esc) without
    // another byte; empty when they need none.
    std::optional<TerminalKeyDecoder::Clock::time_point> settleDeadline() const {
        return decoder_.deadline();
    }

private:
    void readOnce();

    TerminalModes& modes_;
    TerminalKeyDecoder decoder_;
    bool readThisRound_ = false;
};

}  // namespace rays
