/*
 * Holds the browser's key events to the key strings the program reads. Tables of named presses go
 * through one shared loop, which asks keyStringOf about each press and compares the answer, a key
 * string or none, with the row's. A last table turns to demoActsOn, which takes such a key string
 * and tells whether the demo acts on it. The tests share no changing state, so they may run in any
 * order.
 */
#include "web/web_keys.h"
#include "key_string_printer.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace rays {

namespace {

constexpr std::optional<KeyString> None = std::nullopt;
// The codes are the PC BIOS's, in decimal: Home is 71 (0x47), F1 to F10 run from 59 to 68, and F11
// and F12 jump to 133 and 134.
constexpr KeyString ext(std::uint8_t code) { return KeyString::extended(code); }
constexpr KeyString ord(std::uint8_t code) { return KeyString::ordinary(code); }

// Bits, so that they combine: Ctrl | Alt is 3, from which press() sets ctrl and alt and leaves
// meta false. Shift has no bit because it shows in the key's text, "A" instead of "a".
enum Held : unsigned { Plain = 0, Ctrl = 1, Alt = 2, Meta = 4 };

BrowserKey press(std::string_view key, std::string_view code, unsigned held = Plain) {
    return BrowserKey{key, code, (held & Ctrl) != 0, (held & Alt) != 0, (held & Meta) != 0};
}

struct KeyCase {
    const char* name;
    BrowserKey press;
    // Empty where the press must give no key string.
    std::optional<KeyString> expected;
};

// The array comes by reference so that N is deduced and a table can grow without a count to keep
// in step. A failing row does not stop the rows after it.
template <std::size_t N>
void expectKeyStrings(const KeyCase (&cases)[N]) {
    for (const KeyCase& c : cases) {
        EXPECT_EQ(keyStringOf(c.press), c.expected)
            << c.name << ": key \"" << c.press.key << "\", code \"" << c.press.code << "\"";
    }
}

// The key's name decides, not its place: "ArrowLeft" from Numpad4 is Left all the same. Names
// without a PC code must give nothing, and not their first letter, as 'S' for "Shift".
TEST(KeyStringOf, GivesTheWindowsStringsForKeysWithoutACharacter) {
    const KeyCase cases[] = {
        {"Esc", press("Escape", "Escape"), keys::Esc},
        {"Enter", press("Enter", "Enter"), keys::Enter},
        {"keypad Enter", press("Enter", "NumpadEnter"), keys::Enter},
        {"Ctrl+Enter", press("Enter", "Enter", Ctrl), keys::Enter},
        {"Backspace", press("Backspace", "Backspace"), keys::Backspace},
        {"Tab", press("Tab", "Tab"), keys::Tab},
        {"Left", press("ArrowLeft", "ArrowLeft"), keys::Left},
        {"Right", press("ArrowRight", "ArrowRight"), keys::Right},
        {"Up", press("ArrowUp", "ArrowUp"), keys::Up},
        {"Down", press("ArrowDown", "ArrowDown"), keys::Down},
        {"keypad 4 without NumLock", press("ArrowLeft", "Numpad4"), keys::Left},
        {"keypad 6 without NumLock", press("ArrowRight", "Numpad6"), keys::Right},
        {"keypad 5 without NumLock", press("Clear", "Numpad5"), ext(76)},
        {"Ctrl+Left", press("ArrowLeft", "ArrowLeft", Ctrl), keys::Left},
        {"Alt+Right", press("ArrowRight", "ArrowRight", Alt), keys::Right},
        {"Home", press("Home", "Home"), ext(71)},
        {"PgUp", press("PageUp", "PageUp"), ext(73)},
        {"End", press("End", "End"), ext(79)},
        {"PgDn", press("PageDown", "PageDown"), ext(81)},
        {"Ins", press("Insert", "Insert"), ext(82)},
        {"Del", press("Delete", "Delete"), ext(83)},
        {"F1", press("F1", "F1"), ext(59)},
        {"F10", press("F10", "F10"), ext(68)},
        {"F11", press("F11", "F11"), ext(133)},
        {"F12", press("F12", "F12"), ext(134)},
        {"F13 has no PC code", press("F13", "F13"), None},
        {"Shift alone", press("Shift", "ShiftLeft"), None},
        {"Control alone", press("Control", "ControlLeft"), None},
        {"a dead key", press("Dead", "BracketLeft"), None},
        {"an input method at work", press("Process", "KeyA"), None},
        {"Unidentified", press("Unidentified", ""), None},
    };
    expectKeyStrings(cases);
}

// AltGr arrives as Ctrl and Alt together, so Ctrl may not rule out a character while Alt is held.
// An accented letter is two bytes of UTF-8, neither of which may pass for a key.
TEST(KeyStringOf, GivesPrintableAsciiAsItself) {
    const KeyCase cases[] = {
        {"a", press("a", "KeyA"), ord('a')},
        {"Shift+a", press("A", "KeyA"), ord('A')},
        {"space", press(" ", "Space"), ord(' ')},
        {"tilde", press("~", "Backquote"), ord('~')},
        {"keypad 4 with NumLock", press("4", "Numpad4"), ord('4')},
        {"AZERTY's a in the US Q place", press("a", "KeyQ"), ord('a')},
        {"Alt+x", press("x", "KeyX", Alt), ord('x')},
        {"AltGr (Ctrl+Alt) makes @", press("@", "KeyQ", Ctrl | Alt), ord('@')},
        {"an accented letter", press("\xC3\xA9", "Digit2"), None},
        {"a Cyrillic letter", press("\xD1\x84", "KeyA"), None},
        {"DEL is no printable character", press("\x7F", "Delete"), None},
    };
    expectKeyStrings(cases);
}

// The code is the letter's place in the alphabet, whatever its case: c gives 3, Z gives 26. A
// Latin letter in the key's text wins over the place (a on KeyQ is 1, not 17); only a non-Latin
// one falls back to the place.
TEST(KeyStringOf, GivesCtrlLettersTheirControlCodes) {
    const KeyCase cases[] = {
        {"Ctrl+A", press("a", "KeyA", Ctrl), ord(1)},
        {"Ctrl+C", press("c", "KeyC", Ctrl), ord(3)},
        {"Ctrl+Shift+Z", press("Z", "KeyZ", Ctrl), ord(26)},
        {"Ctrl+A on AZERTY, in the US Q place", press("a", "KeyQ", Ctrl), ord(1)},
        {"Ctrl with a Cyrillic letter: its US place", press("\xD1\x81", "KeyC", Ctrl), ord(3)},
        {"Ctrl with a non-Latin key off the letters", press("\xD1\x85", "BracketLeft", Ctrl), None},
        {"Ctrl+1", press("1", "Digit1", Ctrl), None},
        {"Ctrl+comma", press(",", "Comma", Ctrl), None},
    };
    expectKeyStrings(cases);
}

// Each of these presses gives a key string without Meta, so Meta has to be looked at before the
// key itself.
TEST(KeyStringOf, LeavesMetaToTheBrowser) {
    const KeyCase cases[] = {
        {"Meta+c", press("c", "KeyC", Meta), None},
        {"Meta+Left", press("ArrowLeft", "ArrowLeft", Meta), None},
        {"Meta+Enter", press("Enter", "Enter", Meta), None},
    };
    expectKeyStrings(cases);
}

TEST(DemoActsOn, HoldsBackTheBrowserOnlyForTheDemosKeys) {
    const struct {
        const char* name;
        KeyString key;
        bool acts;
    } cases[] = {
        {"Esc", keys::Esc, true},          {"Enter", keys::Enter, true},
        {"Left", keys::Left, true},        {"Right", keys::Right, true},
        {"Up", keys::Up, false},           {"Down", keys::Down, false},
        {"Tab", keys::Tab, false},         {"Backspace", keys::Backspace, false},
        {"space", ord(' '), false},        {"Ctrl+C", ord(3), false},
        {"the letter K", ord('K'), false}, {"F5", ext(63), false},
    };
    for (const auto& c : cases) EXPECT_EQ(demoActsOn(c.key), c.acts) << c.name;
}

}  // namespace
}  // namespace rays
