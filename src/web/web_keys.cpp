#include "web/web_keys.h"

#include <cstdint>

namespace rays {

namespace {

struct NamedKey {
    std::string_view name;
    KeyString key;
};

// The browser's names for the keys that give no character. The keypad's keys without
// NumLock arrive under the cursor block's names, and its 5 as "Clear".
constexpr NamedKey NamedKeys[] = {
    {"Escape", keys::Esc},
    {"Enter", keys::Enter},
    {"Backspace", keys::Backspace},
    {"Tab", keys::Tab},
    {"Home", KeyString::extended(scan::Home)},
    {"ArrowUp", keys::Up},
    {"PageUp", KeyString::extended(scan::PageUp)},
    {"ArrowLeft", keys::Left},
    {"Clear", KeyString::extended(scan::KeypadCentre)},
    {"ArrowRight", keys::Right},
    {"End", KeyString::extended(scan::End)},
    {"ArrowDown", keys::Down},
    {"PageDown", KeyString::extended(scan::PageDown)},
    {"Insert", KeyString::extended(scan::Insert)},
    {"Delete", KeyString::extended(scan::Delete)},
    {"F1", KeyString::extended(scan::functionKey(1))},
    {"F2", KeyString::extended(scan::functionKey(2))},
    {"F3", KeyString::extended(scan::functionKey(3))},
    {"F4", KeyString::extended(scan::functionKey(4))},
    {"F5", KeyString::extended(scan::functionKey(5))},
    {"F6", KeyString::extended(scan::functionKey(6))},
    {"F7", KeyString::extended(scan::functionKey(7))},
    {"F8", KeyString::extended(scan::functionKey(8))},
    {"F9", KeyString::extended(scan::functionKey(9))},
    {"F10", KeyString::extended(scan::functionKey(10))},
    {"F11", KeyString::extended(scan::F11)},
    {"F12", KeyString::extended(scan::F12)},
};

constexpr bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// One character, told from a name such as "Enter": a single byte, or the bytes of a single
// UTF-8 sequence (a lead byte, then only continuation bytes).
bool isOneCharacter(std::string_view key) {
    if (key.size() == 1) return true;
    if (key.empty() || (static_cast<unsigned char>(key[0]) & 0xC0) != 0xC0) return false;
    for (const char c : key.substr(1))
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) return false;
    return true;
}

// 1 for A to 26 for Z, or none.
std::optional<std::uint8_t> controlLetterOf(const BrowserKey& press) {
    if (press.key.size() == 1 && isAsciiLetter(press.key[0]))
        return static_cast<std::uint8_t>((press.key[0] | 0x20) - 'a' + 1);
    // A layout without Latin letters: the letter of the key's US place, so that Ctrl+C is
    // where the user expects it. A layout that types another ASCII letter there (AZERTY's A
    // in the US Q place) keeps its own letter, above.
    const bool typesNonAscii = press.key.size() > 1 && isOneCharacter(press.key);
    if (typesNonAscii && press.code.size() == 4 && press.code.substr(0, 3) == "Key" &&
        press.code[3] >= 'A' && press.code[3] <= 'Z')
        return static_cast<std::uint8_t>(press.code[3] - 'A' + 1);
    return std::nullopt;
}

}  // namespace

std::optional<KeyString> keyStringOf(const BrowserKey& press) {
    if (press.meta) return std::nullopt;
    for (const NamedKey& named : NamedKeys)
        if (press.key == named.name) return named.key;
    if (press.ctrl && !press.alt) {
        if (const auto letter = controlLetterOf(press)) return KeyString::ordinary(*letter);
        return std::nullopt;
    }
    if (press.key.size() == 1 && press.key[0] >= 32 && press.key[0] <= 126)
        return KeyString::ordinary(static_cast<std::uint8_t>(press.key[0]));
    return std::nullopt;
}

bool demoActsOn(const KeyString& key) {
    return key == keys::Esc || key == keys::Enter || key == keys::Left || key == keys::Right;
}

}  // namespace rays
