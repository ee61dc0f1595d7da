#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

#include "seam/key_string.h"

namespace rays {

// Turns the bytes a raw-mode terminal sends into key strings. It is a pure
// state machine: it never reads the terminal or the clock, so the caller
// passes in the time bytes were read, and it keeps its state between feeds
// because a read may end anywhere inside an escape sequence.
//
// What becomes of each input:
// - ASCII bytes are one-byte keys of themselves, except DEL (127), which is
//   what terminals send for Backspace and so becomes 8, and NUL (Ctrl+@ or
//   Ctrl+Space), which becomes the extended key 0, 3 as on a PC keyboard: a
//   one-byte string holding 0 would read as half of an extended key.
// - Bytes from 0x80 up are never keys. Every byte of a multi-byte UTF-8
//   character lies in that range, so dropping them one by one drops whole
//   characters, and a truncated character cannot swallow the ASCII byte
//   after it. Raw 8-bit C1 introducers (0x9B for CSI) are not honoured: the
//   same values occur as UTF-8 continuation bytes.
// - ESC [ ... and ESC O ... sequences for the cursor keys, Home, End, PgUp,
//   PgDn, Insert, Delete, F1 to F12, Shift+Tab and the keypad in application
//   mode become the PC's extended keys (or the keypad's characters, Enter
//   among them). Modifier parameters are read and ignored: Ctrl+Right is
//   Right. The Linux console's ESC [ [ A..E for F1 to F5 is understood too.
// - ESC [ code ; modifiers u, the kitty keyboard protocol (which the picture
//   turns on where the terminal has it, so that Esc comes as ESC [ 27 u and
//   needs no wait), becomes the key the same press gives without it: Esc;
//   Ctrl+C the byte 3; Enter, Tab, Backspace; the keypad's keys. Chords
//   with Alt (Alt+Enter among them), Super, Hyper or Meta are dropped as
//   Alt chords are, and so are releases and keys the PC has no string for.
// - A mouse report is no key: an SGR one (ESC [ < button ; x ; y and M or
//   m) and an X10 one (ESC [ M and three raw bytes) are consumed whole, and
//   takePointerReport() tells that one came (the pointer moved, a button or
//   the wheel), which ends a screensaver as a key does.
// - Any other sequence is consumed up to its final byte and dropped. A byte that cannot
//   occur inside a sequence (a control byte, DEL or a byte from 0x80 up)
//   abandons the sequence and is then read afresh, so an Enter typed after
//   a garbled sequence still arrives. A sequence longer than
//   MaxSequenceLength bytes is dropped whole, however it ends.
// - ESC followed by a byte that starts no sequence is Alt with that key, and
//   is dropped whole: Alt is a chord, not Esc then the key, so it must not
//   end the demo. The PC gives Alt+letter as an extended key with the
//   letter's own scan code, which the demo never acts on either; and
//   Alt+Enter, the full-screen chord of the window and of many terminals,
//   must not end it.
//   ESC ESC is Alt on whatever the second ESC begins: alone it is Esc, before
//   a key sequence (rxvt's Alt+arrows) the key, as xterm's modifier
//   parameters are read and ignored.
// - OSC, DCS and APC strings (ESC ], ESC P, ESC _ up to BEL or ESC \), which
//   are terminal replies, are dropped whole, their text UTF-8 or not. A
//   control byte abandons one and is read afresh, and ESC followed by any
//   byte but \ abandons it and begins a new sequence. They have no length
//   bound: a string that stalls is dropped by tick() like any sequence.
// - A lone ESC is only known to be the Esc key once the terminal has stayed
//   silent for LoneEscWait after it; tick() makes that call. A partial
//   sequence that stalls for as long (Alt+[ sends ESC [) is dropped the same
//   way, so that it cannot eat the next key typed.
class TerminalKeyDecoder {
public:
    using Clock = std::chrono::steady_clock;

    // A terminal writes a whole escape sequence at once, so its bytes arrive
    // well inside this; a person cannot press another key that fast.
    static constexpr std::chrono::milliseconds LoneEscWait{50};

    // Counted from the ESC to the final byte. Real key sequences are well
    // under this; the bound keeps a stuck or hostile stream from holding the
    // decoder in one sequence and caps the parameter arithmetic.
    static constexpr std::size_t MaxSequenceLength = 32;

    // Decoded keys waiting to be taken, at most; as many as the keyboard
    // buffer they go on to. A key decoded beyond them takes the place of the
    // newest, so a flood of pasted bytes costs no memory and the key typed
    // after it still arrives.
    static constexpr std::size_t MaxQueuedKeys = 15;

    // Decodes bytes read at `now`, appending finished keys to the queue in
    // order (see MaxQueuedKeys). Bytes continue a pending sequence however late they come: only
    // tick() decides that the terminal fell silent.
    void feed(std::span<const std::uint8_t> bytes, Clock::time_point now);

    // For a poll that found no byte: once `now` reaches deadline(), a
    // pending lone ESC becomes keys::Esc and any other partial sequence is
    // dropped.
    void tick(Clock::time_point now);

    // The oldest decoded key not yet taken.
    std::optional<KeyString> takeKey();
    // True when a mouse report came since the last call.
    bool takePointerReport();

    // True while the bytes fed so far end inside an escape sequence.
    bool pending() const;

    // When tick() will settle the pending input: LoneEscWait after the last
    // byte fed. Empty when nothing is pending.
    std::optional<Clock::time_point> deadline() const;

private:
    enum class State : std::uint8_t {
        Ground,
        Escape,               // ESC seen
        ControlSequence,      // ESC [ and parameters
        SingleShift,          // ESC O and (old xterm) modifier parameters
        LinuxFunctionKey,     // ESC [ [
        MouseReport,          // ESC [ M, then three raw bytes
        ControlString,        // ESC ] / ESC P / ESC _ and the string's text
        ControlStringEscape,  // ESC inside a string: the terminator ESC \ or not
    };

    void ground(std::uint8_t byte);
    void escape(std::uint8_t byte);
    void sequence(std::uint8_t byte);
    void linuxFunctionKey(std::uint8_t byte);
    void controlString(std::uint8_t byte);
    void controlStringEscape(std::uint8_t byte);
    void beginSequence(State state);
    void push(const KeyString& key);

    std::deque<KeyString> keys_;
    State state_ = State::Ground;
    Clock::time_point lastByteTime_{};
    std::uint8_t sequenceLength_ = 0;  // saturates at MaxSequenceLength + 1
    // Which number of "code:alternates;modifiers:event;text" the next digit
    // belongs to; only the code, the modifiers and the event type are kept.
    enum class Field : std::uint8_t { Code, Alternates, Modifiers, EventType, Rest };
    std::uint16_t firstParameter_ = 0;  // saturates, see the .cpp
    std::uint16_t modifiers_ = 0;
    std::uint16_t eventType_ = 0;
    Field field_ = Field::Code;
    bool foreign_ = false;   // private marker or intermediate byte seen
    bool sgrMouse_ = false;  // the sequence began ESC [ <, as an SGR mouse report does
    bool pointerReported_ = false;
    std::uint8_t mouseBytesLeft_ = 0;
    bool altPrefix_ = false;  // in Escape: an ESC came right before this one
};

}  // namespace rays
