/*
 * Sorts what a terminal sends into facts about the terminal and keys the user typed, then uses
 * those facts to pick a way to draw and a size in pixels. Each byte goes through a state machine
 * that gathers one escape sequence at a time; its state outlives a call, so a read may end in
 * mid-sequence. A finished sequence either updates the replies or, if it is a control sequence
 * nobody asked for, joins the keys in its place. Once the device attributes have come, all further
 * bytes are keys, unparsed.
 */
#include "terminal/terminal_replies.h"

#include <algorithm>
#include <vector>

namespace rays {

namespace {

constexpr std::uint8_t EscByte = 27;
constexpr std::uint8_t BelByte = 7;

// A control sequence's parameters: numbers split at ';' (a missing one is
// 0), after an optional private marker.
struct Parameters {
    char marker = 0;
    std::vector<long> values;
};

// For "?2;0;640;480" the marker is '?' and the values are 2, 0, 640 and 480. An empty body gives
// no values, while "5;" gives 5 and 0.
Parameters parameters(std::string_view body) {
    Parameters p;
    if (!body.empty() && body.front() >= '<' && body.front() <= '?') {
        p.marker = body.front();
        body.remove_prefix(1);
    }
    long value = 0;
    bool any = false;
    for (const char c : body) {
        if (c >= '0' && c <= '9') {
            // The cap keeps a long run of digits from overflowing, and lies above the 100,000 that
            // sizeOf accepts, so a capped number is never taken for a size.
            value = std::min(value * 10 + (c - '0'), 1'000'000L);
            any = true;
        } else if (c == ';') {
            p.values.push_back(value);
            value = 0;
            any = true;
        } else {
            p.values.clear();  // intermediate bytes or sub-parameters: no answer of ours
            // '!' is neither 0 nor '?', so no branch of endControlSequence matches and the
            // sequence is passed on as keys.
            p.marker = '!';
            return p;
        }
    }
    if (any) p.values.push_back(value);
    return p;
}

std::optional<PixelSize> sizeOf(long width, long height) {
    if (width <= 0 || height <= 0 || width > 100'000 || height > 100'000) return std::nullopt;
    return PixelSize{static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace

bool insideMultiplexer(std::string_view term, bool tmuxSet, bool stySet) {
    return tmuxSet || stySet || term.starts_with("tmux") || term.starts_with("screen");
}

void TerminalReplyReader::feed(std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Tested before each byte, so keys that share a read with the last answer are copied as
        // they are, escape sequences included.
        if (replies_.answered) {
            keys_.append(reinterpret_cast<const char*>(bytes.data() + i), bytes.size() - i);
            return;
        }
        take(bytes[i]);
    }
}

std::string TerminalReplyReader::takeKeys() {
    // A lone ESC still waiting for its next byte comes out as a key here; an unfinished string is
    // dropped, since it came from the terminal.
    if (state_ != State::String && state_ != State::StringEscape) keys_ += sequence_;
    sequence_.clear();
    state_ = State::Ground;
    std::string keys;
    keys.swap(keys_);
    return keys;
}

void TerminalReplyReader::passOn() {
    keys_ += sequence_;
    sequence_.clear();
    state_ = State::Ground;
}

void TerminalReplyReader::take(std::uint8_t byte) {
    const char c = static_cast<char>(byte);
    switch (state_) {
        case State::Ground:
            if (byte == EscByte) {
                sequence_ = c;
                state_ = State::Escape;
            } else {
                keys_ += c;
            }
            return;
        case State::Escape:
            if (byte == '[') {
                sequence_ += c;
                state_ = State::ControlSequence;
            } else if (byte == '_' || byte == 'P' || byte == ']') {
                sequence_ += c;
                state_ = State::String;
            } else if (byte == EscByte) {
                passOn();  // the first ESC was a key of its own, or Alt
                // The state is Ground again, so this second ESC opens a new sequence: ESC ESC [ A
                // gives the key ESC and then the sequence ESC [ A.
                take(byte);
            } else {
                sequence_ += c;  // Alt+key, ESC O and its letter: keys
                passOn();
            }
            return;
        case State::ControlSequence:
            if (byte >= 0x20 && byte <= 0x3F && sequence_.size() < MaxSequence) {
                sequence_ += c;
            } else if (byte >= 0x40 && byte <= 0x7E) {
                sequence_ += c;
                endControlSequence();
            } else {
                // A control byte breaks the sequence off, and is read afresh;
                // so does a sequence too long for any answer.
                passOn();
                take(byte);
            }
            return;
        case State::String:
            if (byte == BelByte) {
                endString();
            } else if (byte == EscByte) {
                state_ = State::StringEscape;
            } else if (sequence_.size() < MaxSequence) {
                // Past the limit the bytes are dropped but the state stays, so the rest of a long
                // string does not spill into the keys before its terminator.
                sequence_ += c;
            }
            return;
        case State::StringEscape:
            if (byte == '\\') {
                endString();
            } else {
                // No terminator: the string is dropped, and the ESC begins afresh.
                sequence_.clear();
                state_ = State::Ground;
                take(EscByte);
                take(byte);
            }
            return;
    }
}

// Sizes in 't' answers come height first: ESC [ 6 ; 20 ; 10 t is a cell 10 wide and 20 high, hence
// the swapped arguments to sizeOf.
void TerminalReplyReader::endControlSequence() {
    const char final = sequence_.back();
    // The sequence holds at least ESC, '[' and the final byte, so the length cannot go below zero.
    const Parameters p = parameters(std::string_view(sequence_).substr(2, sequence_.size() - 3));
    const auto& v = p.values;
    bool answer = true;
    if (p.marker == '?' && final == 'c') {
        replies_.answered = true;
        // The first value names the kind of terminal, not a feature, so "?62;4;22" tells of sixel
        // and "?4" does not.
        replies_.sixel = std::find(v.begin() + (v.empty() ? 0 : 1), v.end(), 4) != v.end();
    } else if (p.marker == '?' && final == 'S') {
        if (!v.empty() && v[0] == 2) {
            // Counted even when the answer reports an error or a bad size, because only the order
            // tells the two answers apart: the largest sixel is asked for first.
            const int nth = sixelAnswers_++;
            const auto size = v.size() >= 4 && v[1] == 0 ? sizeOf(v[2], v[3]) : std::nullopt;
            (nth == 0 ? replies_.largestSixel : replies_.sixelArea) = size;
        }
    } else if (p.marker == '?' && final == 'u') {
        replies_.keyboardProtocol = true;
    } else if (p.marker == 0 && final == 't' && v.size() == 3 && (v[0] == 4 || v[0] == 6)) {
        (v[0] == 6 ? replies_.cell : replies_.textArea) = sizeOf(v[2], v[1]);
    } else {
        answer = false;
    }
    if (answer) {
        sequence_.clear();
        state_ = State::Ground;
    } else {
        passOn();
    }
}

void TerminalReplyReader::endString() {
    // ESC _ G keys ; message: kitty's answer, where its id is ours.
    std::string_view body(sequence_);
    if (body.starts_with("\x1b_G")) {
        body.remove_prefix(3);
        // Without a semicolon the whole body is keys and the message is empty, which can't equal
        // "OK".
        const std::size_t semicolon = body.find(';');
        const std::string_view keys = body.substr(0, semicolon);
        const std::string_view message =
            semicolon == std::string_view::npos ? std::string_view{} : body.substr(semicolon + 1);
        bool ours = false;
        std::size_t at = 0;
        while (at <= keys.size()) {
            // With no comma left this is the end of the keys, and the step past it ends the loop.
            // Whole fields are compared, so "i=310" is not ours.
            const std::size_t comma = std::min(keys.find(',', at), keys.size());
            if (keys.substr(at, comma - at) == "i=31") ours = true;
            at = comma + 1;
        }
        if (ours && message == "OK") replies_.kittyGraphics = true;
    }
    // Every string is the terminal's (keys come as none), answer or not.
    sequence_.clear();
    state_ = State::Ground;
}

TerminalGraphics chooseTerminalGraphics(TerminalGraphics asked, const TerminalReplies& replies) {
    if (asked != TerminalGraphics::Auto) return asked;
    if (replies.kittyGraphics) return TerminalGraphics::Kitty;
    // A terminal that gives no largest size is taken at its word about sixel; only a size known to
    // be too small rules it out.
    if (replies.sixel && (!replies.largestSixel || (replies.largestSixel->width >= ScreenWidth &&
                                                    replies.largestSixel->height >= 240)))
        return TerminalGraphics::Sixel;
    return TerminalGraphics::Braille;
}

std::optional<PixelSize> terminalPixels(TerminalSize cells, PixelSize kernel,
                                        const TerminalReplies& replies, TerminalSize asked) {
    if (cells.cols <= 0 || cells.rows <= 0) return std::nullopt;
    if (kernel.width > 0 && kernel.height > 0) return kernel;
    std::optional<PixelSize> cell = replies.cell;
    // An area is divided by the cells it covered when asked, then scaled to the cells of now: 800
    // x 480 over 80 x 24 gives a cell of 10 x 20, so 100 x 30 cells make 1000 x 600.
    const std::optional<PixelSize> area = replies.textArea ? replies.textArea : replies.sixelArea;
    if (!cell && area && asked.cols > 0 && asked.rows > 0)
        cell = PixelSize{area->width / asked.cols, area->height / asked.rows};
    // The division above drops remainders, so an area with fewer pixels than cells gives 0 and is
    // refused here.
    if (!cell || cell->width <= 0 || cell->height <= 0) return std::nullopt;
    return PixelSize{cell->width * cells.cols, cell->height * cells.rows};
}

}  // namespace rays
