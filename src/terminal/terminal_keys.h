#pragma once

#include <optional>
#include <string_view>

#include "picture/picture_backend.h"
#include "terminal/terminal_key_decoder.h"
#include "terminal/terminal_modes.h"

namespace rays {

// Keys typed into the terminal on standard input. Made, it puts the terminal
// in raw mode: in its line mode a key would not reach the program (nor make
// the descriptor readable) until Enter.
//
// Each look reads the terminal at most once, ReadChunk bytes at most (the size
// of a terminal's input buffer), so a huge paste reaches the program a chunk
// per look and never holds up a frame.
//
// A terminal that has hung up (the other end closed: read fails with EIO,
// poll reports POLLHUP, or a read finds the end) ends the program as SIGHUP
// does; without a controlling terminal, as under setsid, no SIGHUP comes.
class TerminalKeys {
public:
    static constexpr std::size_t ReadChunk = 4096;

    explicit TerminalKeys(TerminalModes& modes);

    // Reads what the terminal has, without waiting, and hands every key it
    // completes to `keys`. Throws ProgramEnd once the terminal has hung up.
    void readInto(KeySink& keys);
    // Bytes read from the terminal by someone else (keys typed while its
    // answers were read), to be decoded before whatever comes next.
    void typedEarlier(std::string_view bytes);
    // True when a mouse report came since the last call.
    bool takePointerReport() { return decoder_.takePointerReport(); }
    // The descriptor a wait watches for keys.
    int descriptor() const;
    // A wait on descriptor() ended; `quiet` when it ran out with nothing to
    // read, so that the next look needs no poll of its own to learn as
    // much. A key that comes after makes the wait that follows end at once,
    // and is read then.
    void afterSleep(bool quiet) { quiet_ = quiet; }
    // When the bytes read so far settle into a key (a lone Esc) without
    // another byte; empty when they need none.
    std::optional<TerminalKeyDecoder::Clock::time_point> settleDeadline() const {
        return decoder_.deadline();
    }

private:
    void readOnce();

    TerminalKeyDecoder decoder_;
    bool quiet_ = false;
};

}  // namespace rays
