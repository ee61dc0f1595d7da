#pragma once

#include <optional>

#include "seam/key_string.h"
#include "neutral/terminal_key_decoder.h"
#include "terminal/terminal_modes.h"

namespace rays {

// Keys typed into the terminal on standard input: raw mode is entered on the
// first poll, and every poll reads what is there without waiting.
class TerminalKeys {
public:
    explicit TerminalKeys(TerminalModes& modes) : modes_(modes) {}

    std::optional<KeyString> takeKey();
    // When the bytes read so far settle into a key (a lone Esc) without
    // another byte; empty when they need none.
    std::optional<TerminalKeyDecoder::Clock::time_point> settleDeadline() const {
        return decoder_.deadline();
    }

private:
    TerminalModes& modes_;
    TerminalKeyDecoder decoder_;
};

}  // namespace rays
