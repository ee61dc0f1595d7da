#include "terminal/terminal_key_decoder.h"

#include <algorithm>

namespace rays {

namespace {

constexpr std::uint8_t EscByte = 27;
constexpr std::uint8_t BelByte = 7;
constexpr std::uint8_t DelByte = 127;

// Ctrl+@ on a PC keyboard gives ASCII 0 with scan code 3.
constexpr KeyString CtrlAt = KeyString::extended(scan::CtrlAt);

// Parameters beyond every key number (the kitty protocol's reach 57454) stick
// here instead of wrapping, so a huge number such as 4294967299 can never
// alias a real key like 3 (Delete).
constexpr std::uint16_t ParameterCeiling = 65000;

constexpr KeyString extended(std::uint8_t scanCode) { return KeyString::extended(scanCode); }

constexpr bool insideSequence(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; }

// Final bytes that mean the same key after ESC [ and after ESC O.
std::optional<KeyString> cursorKey(std::uint8_t finalByte) {
    switch (finalByte) {
        case 'A': return keys::Up;
        case 'B': return keys::Down;
        case 'C': return keys::Right;
        case 'D': return keys::Left;
        case 'H': return extended(scan::Home);
        case 'F': return extended(scan::End);
        case 'P': return extended(scan::F1);
        case 'Q': return extended(scan::F1 + 1);
        case 'R': return extended(scan::F1 + 2);
        case 'S': return extended(scan::F1 + 3);
        default: return std::nullopt;
    }
}

// The "ESC [ n ~" keys of xterm, the VT220 and rxvt (7 and 8 are rxvt's
// Home and End; 11 to 14 are the older F1 to F4).
std::optional<KeyString> tildeKey(std::uint16_t number) {
    switch (number) {
        case 1:
        case 7: return extended(scan::Home);
        case 2: return extended(scan::Insert);
        case 3: return extended(scan::Delete);
        case 4:
        case 8: return extended(scan::End);
        case 5: return extended(scan::PageUp);
        case 6: return extended(scan::PageDown);
        case 11:
        case 12:
        case 13:
        case 14:
        case 15: return extended(static_cast<std::uint8_t>(scan::F1 + number - 11));
        case 17:
        case 18:
        case 19:
        case 20:
        case 21: return extended(static_cast<std::uint8_t>(scan::F1 + 5 + number - 17));
        case 23: return extended(scan::F11);
        case 24: return extended(scan::F12);
        default: return std::nullopt;
    }
}

// Modifier bits of the kitty keyboard protocol, one less than the parameter.
constexpr unsigned ShiftBit = 1, AltBit = 2, CtrlBit = 4;
constexpr unsigned ChordBits = AltBit | 8 | 16 | 32;  // with Super, Hyper and Meta

// The keypad's own numbers in the kitty keyboard protocol, from KP_0 on.
constexpr std::uint16_t KeypadFirst = 57399, KeypadLast = 57427;

std::optional<KeyString> keypadKey(std::uint16_t code) {
    static constexpr char characters[] = "0123456789./*-+\r=,";
    const int index = code - KeypadFirst;
    if (index < 18) {
        const char c = characters[index];
        return c == '\r' ? keys::Enter : KeyString::ordinary(static_cast<std::uint8_t>(c));
    }
    static constexpr std::uint8_t scanCodes[] = {
        scan::Left, scan::Right, scan::Up,     scan::Down,   scan::PageUp,      scan::PageDown,
        scan::Home, scan::End,   scan::Insert, scan::Delete, scan::KeypadCentre};
    return extended(scanCodes[index - 18]);
}

// "ESC [ code ; modifiers u", the kitty keyboard protocol's form of a key
// that is ambiguous in the old one (Esc, and chords with Ctrl or Alt): the
// key string the same key gives without the protocol.
std::optional<KeyString> kittyKey(std::uint16_t code, std::uint16_t modifiers,
                                  std::uint16_t eventType) {
    if (eventType == 3) return std::nullopt;  // a release
    const unsigned held = modifiers > 0 ? modifiers - 1u : 0u;
    // Alt+Esc was ESC ESC, which is Esc.
    if (code == 27) return keys::Esc;
    // Alt is a chord, dropped as ESC and a key was: Alt+Enter above all.
    if (held & ChordBits) return std::nullopt;
    if (code >= KeypadFirst && code <= KeypadLast) return keypadKey(code);
    if (code == 13) return keys::Enter;
    if (code == 127 || code == 8) return keys::Backspace;
    if (code == 9) return (held & ShiftBit) ? extended(scan::ShiftTab) : keys::Tab;
    if (code < 32 || code > 126) return std::nullopt;
    if (held & CtrlBit) {
        // What the terminal sent for Ctrl and these without the protocol.
        if (code == ' ' || code == '@' || code == '2') return CtrlAt;
        if ((code >= 'a' && code <= 'z') || (code >= '[' && code <= '_') ||
            (code >= 'A' && code <= 'Z'))
            return KeyString::ordinary(static_cast<std::uint8_t>(code & 0x1F));
    }
    if ((held & ShiftBit) && code >= 'a' && code <= 'z')
        return KeyString::ordinary(static_cast<std::uint8_t>(code - 'a' + 'A'));
    return KeyString::ordinary(static_cast<std::uint8_t>(code));
}

std::optional<KeyString> controlSequenceKey(std::uint8_t finalByte, std::uint16_t firstParameter,
                                            std::uint16_t modifiers, std::uint16_t eventType) {
    if (finalByte == 'u') return kittyKey(firstParameter, modifiers, eventType);
    if (finalByte == '~') return tildeKey(firstParameter);
    if (finalByte == 'Z') return extended(scan::ShiftTab);
    return cursorKey(finalByte);
}

// The keypad in application mode sends ESC O and a letter; p..y are the
// digits and j..o the operators, laid out like their ASCII codes.
std::optional<KeyString> singleShiftKey(std::uint8_t finalByte) {
    if (finalByte == 'M') return keys::Enter;
    if (finalByte == 'X') return KeyString::ordinary('=');
    if (finalByte >= 'p' && finalByte <= 'y')
        return KeyString::ordinary(static_cast<std::uint8_t>('0' + finalByte - 'p'));
    if (finalByte >= 'j' && finalByte <= 'o') {
        static constexpr char operators[] = "*+,-./";
        return KeyString::ordinary(static_cast<std::uint8_t>(operators[finalByte - 'j']));
    }
    return cursorKey(finalByte);
}

}  // namespace

void TerminalKeyDecoder::feed(std::span<const std::uint8_t> bytes, Clock::time_point now) {
    if (bytes.empty()) return;
    lastByteTime_ = now;
    for (const std::uint8_t byte : bytes) {
        switch (state_) {
            case State::Ground: ground(byte); break;
            case State::Escape: escape(byte); break;
            case State::ControlSequence:
            case State::SingleShift: sequence(byte); break;
            case State::LinuxFunctionKey: linuxFunctionKey(byte); break;
            case State::ControlString: controlString(byte); break;
            case State::ControlStringEscape: controlStringEscape(byte); break;
            case State::MouseReport:
                // The report's bytes are raw coordinates and may take any value.
                if (--mouseBytesLeft_ == 0) {
                    state_ = State::Ground;
                    pointerReported_ = true;
                }
                break;
        }
    }
}

void TerminalKeyDecoder::tick(Clock::time_point now) {
    if (!pending() || now < lastByteTime_ + LoneEscWait) return;
    if (state_ == State::Escape) push(keys::Esc);
    state_ = State::Ground;
}

void TerminalKeyDecoder::push(const KeyString& key) {
    if (keys_.size() == MaxQueuedKeys) keys_.pop_back();
    keys_.push_back(key);
}

std::optional<KeyString> TerminalKeyDecoder::takeKey() {
    if (keys_.empty()) return std::nullopt;
    const KeyString key = keys_.front();
    keys_.pop_front();
    return key;
}

bool TerminalKeyDecoder::takePointerReport() {
    const bool reported = pointerReported_;
    pointerReported_ = false;
    return reported;
}

bool TerminalKeyDecoder::pending() const { return state_ != State::Ground; }

std::optional<TerminalKeyDecoder::Clock::time_point> TerminalKeyDecoder::deadline() const {
    if (!pending()) return std::nullopt;
    return lastByteTime_ + LoneEscWait;
}

void TerminalKeyDecoder::ground(std::uint8_t byte) {
    if (byte == EscByte) {
        state_ = State::Escape;
        altPrefix_ = false;
    } else if (byte == 0) {
        push(CtrlAt);
    } else if (byte == DelByte) {
        push(keys::Backspace);
    } else if (byte < 0x80) {
        push(KeyString::ordinary(byte));
    }
}

void TerminalKeyDecoder::escape(std::uint8_t byte) {
    if (byte == '[') {
        beginSequence(State::ControlSequence);
    } else if (byte == 'O') {
        beginSequence(State::SingleShift);
    } else if (byte == ']' || byte == 'P' || byte == '_') {
        state_ = State::ControlString;
    } else if (byte == EscByte && !altPrefix_) {
        altPrefix_ = true;  // the first ESC is Alt for whatever the second begins
    } else if (byte == EscByte) {
        push(keys::Esc);  // Alt+Esc; the third ESC begins afresh
        altPrefix_ = false;
    } else {
        state_ = State::Ground;  // Alt+key: dropped, see the header
    }
}

void TerminalKeyDecoder::controlString(std::uint8_t byte) {
    if (byte == BelByte) {
        state_ = State::Ground;
    } else if (byte == EscByte) {
        state_ = State::ControlStringEscape;
    } else if (byte < 0x20 || byte == DelByte) {
        state_ = State::Ground;
        ground(byte);
    }
    // Anything else is the string's text, UTF-8 included, and is dropped.
}

void TerminalKeyDecoder::controlStringEscape(std::uint8_t byte) {
    if (byte == '\\') {
        state_ = State::Ground;  // ESC \ is the string terminator
        return;
    }
    // Not a terminator: the string is abandoned and the ESC begins afresh.
    state_ = State::Escape;
    altPrefix_ = false;
    escape(byte);
}

void TerminalKeyDecoder::beginSequence(State state) {
    state_ = state;
    sequenceLength_ = 2;
    firstParameter_ = modifiers_ = eventType_ = 0;
    field_ = Field::Code;
    foreign_ = false;
    sgrMouse_ = false;
}

void TerminalKeyDecoder::sequence(std::uint8_t byte) {
    if (!insideSequence(byte)) {
        state_ = State::Ground;
        ground(byte);
        return;
    }
    sequenceLength_ = static_cast<std::uint8_t>(
        std::min<std::size_t>(sequenceLength_ + 1, MaxSequenceLength + 1));

    if (byte >= 0x30 && byte <= 0x3F) {  // parameter bytes
        if (byte <= '9') {
            std::uint16_t* value = field_ == Field::Code        ? &firstParameter_
                                   : field_ == Field::Modifiers ? &modifiers_
                                   : field_ == Field::EventType ? &eventType_
                                                                : nullptr;
            if (value)
                *value = static_cast<std::uint16_t>(
                    std::min<unsigned>(*value * 10u + (byte - '0'), ParameterCeiling));
        } else if (byte == ';') {
            field_ = field_ < Field::Modifiers ? Field::Modifiers : Field::Rest;
        } else if (byte == ':') {
            // A sub-parameter: the code's alternates, the modifiers' event type.
            field_ = field_ == Field::Code        ? Field::Alternates
                     : field_ == Field::Modifiers ? Field::EventType
                                                  : field_;
        } else {  // < = > ? mark a private sequence such as an SGR mouse report
            foreign_ = true;
            if (byte == '<' && sequenceLength_ == 3) sgrMouse_ = true;
        }
        return;
    }
    if (byte < 0x30) {  // intermediate bytes: no key sequence has them
        foreign_ = true;
        return;
    }

    // A final byte ends the sequence.
    const bool controlSequence = state_ == State::ControlSequence;
    const bool bare = sequenceLength_ == 3;  // nothing between the introducer and this byte
    state_ = State::Ground;
    if (controlSequence && bare && byte == '[') {
        state_ = State::LinuxFunctionKey;
        return;
    }
    if (controlSequence && bare && byte == 'M') {
        state_ = State::MouseReport;
        mouseBytesLeft_ = 3;
        return;
    }
    if (sequenceLength_ > MaxSequenceLength) return;
    if (controlSequence && sgrMouse_ && (byte == 'M' || byte == 'm')) {
        pointerReported_ = true;
        return;
    }
    if (foreign_) return;
    const std::optional<KeyString> key =
        controlSequence ? controlSequenceKey(byte, firstParameter_, modifiers_, eventType_)
                        : singleShiftKey(byte);
    if (key) push(*key);
}

void TerminalKeyDecoder::linuxFunctionKey(std::uint8_t byte) {
    if (!insideSequence(byte)) {
        state_ = State::Ground;
        ground(byte);
        return;
    }
    state_ = State::Ground;
    if (byte >= 'A' && byte <= 'E')
        push(extended(static_cast<std::uint8_t>(scan::F1 + byte - 'A')));
}

}  // namespace rays
