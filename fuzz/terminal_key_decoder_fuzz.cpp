// libFuzzer target for TerminalKeyDecoder. The input is a series of reads:
// a control byte (low five bits: how many bytes follow; high three bits: how
// long the terminal stayed silent before them), then that many bytes.
//
// Checked on every input:
// - every key is a valid key string: one byte (never 0, never DEL, never
//   above 0x7F) or 0 followed by a scan code the decoder knows;
// - no byte gives more than one key, so the queue is bounded by the input;
// - every Esc comes from an ESC byte of its own: neither an Alt chord nor a
//   terminal's string or sequence turns anything else into Esc;
// - pending() and deadline() agree, and a silent poll at the deadline always
//   leaves the decoder with nothing pending;
// - without silent polls, where the reads split the bytes changes nothing:
//   the same bytes fed one by one and in one piece give the same keys, except
//   that a piece
//   giving more keys than the queue holds keeps its first ones and its last;
// - after any input and a silence, the decoder reads "x" as just 'x'.
#include "terminal/terminal_key_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using rays::KeyString;
using rays::TerminalKeyDecoder;
using Clock = TerminalKeyDecoder::Clock;
using namespace std::chrono_literals;

void require(bool condition) {
    if (!condition) std::abort();
}

bool knownScanCode(std::uint8_t code) {
    return std::find(std::begin(rays::scan::All), std::end(rays::scan::All), code) !=
           std::end(rays::scan::All);
}

void requireValid(const KeyString& key) {
    if (key.length() == 1) {
        require(key.byte(0) != 0 && key.byte(0) < 0x7F);
    } else {
        require(key.length() == 2 && key.byte(0) == 0 && knownScanCode(key.byte(1)));
    }
}

void drainInto(TerminalKeyDecoder& decoder, std::vector<KeyString>& keys) {
    while (const auto key = decoder.takeKey()) {
        requireValid(*key);
        keys.push_back(*key);
    }
}

void requireConsistent(const TerminalKeyDecoder& decoder) {
    require(decoder.pending() == decoder.deadline().has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TerminalKeyDecoder timed;    // reads with silent polls between them
    TerminalKeyDecoder untimed;  // the same bytes one by one, taken as they come, no polls
    std::vector<std::uint8_t> allBytes;
    std::vector<KeyString> timedKeys, untimedKeys;
    Clock::time_point now{};

    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t control = data[at++];
        const std::size_t length = std::min<std::size_t>(control & 0x1F, size - at);
        const auto silence = (control >> 5) * 20ms;

        if (silence > 0ms) {
            now += silence;
            const auto deadline = timed.deadline();
            timed.tick(now);
            if (deadline && now >= *deadline) require(!timed.pending());
            requireConsistent(timed);
            drainInto(timed, timedKeys);
        }

        now += 1ms;
        const std::span<const std::uint8_t> read(data + at, length);
        timed.feed(read, now);
        for (const std::uint8_t& byte : read) {
            const std::size_t before = untimedKeys.size();
            untimed.feed(std::span(&byte, 1), now);
            requireConsistent(untimed);
            drainInto(untimed, untimedKeys);
            require(untimedKeys.size() <= before + 1);
        }
        allBytes.insert(allBytes.end(), read.begin(), read.end());
        at += length;

        requireConsistent(timed);
        drainInto(timed, timedKeys);
        // Every key uses up bytes of its own; a settled Esc is its ESC byte's key.
        require(timedKeys.size() <= allBytes.size());
        require(untimedKeys.size() <= allBytes.size());
    }

    TerminalKeyDecoder whole;
    std::vector<KeyString> wholeKeys;
    whole.feed(allBytes, now);
    drainInto(whole, wholeKeys);
    // One byte gives one key at most, so the untimed queue never filled.
    constexpr std::size_t held = TerminalKeyDecoder::MaxQueuedKeys;
    if (untimedKeys.size() <= held) {
        require(wholeKeys == untimedKeys);
    } else {
        require(wholeKeys.size() == held);
        require(std::equal(wholeKeys.begin(), wholeKeys.end() - 1, untimedKeys.begin()));
        require(wholeKeys.back() == untimedKeys.back());
    }
    require(whole.pending() == untimed.pending());

    now += TerminalKeyDecoder::LoneEscWait;
    timed.tick(now);
    require(!timed.pending());
    drainInto(timed, timedKeys);
    require(timedKeys.size() <= allBytes.size());
    const auto escBytes = std::count(allBytes.begin(), allBytes.end(), std::uint8_t{27});
    require(std::count(timedKeys.begin(), timedKeys.end(), rays::keys::Esc) <= escBytes);
    require(std::count(wholeKeys.begin(), wholeKeys.end(), rays::keys::Esc) <= escBytes);

    const std::uint8_t x = 'x';
    timed.feed(std::span(&x, 1), now + 1ms);
    const auto key = timed.takeKey();
    require(key && *key == KeyString::ordinary('x') && !timed.takeKey() && !timed.pending());
    return 0;
}
