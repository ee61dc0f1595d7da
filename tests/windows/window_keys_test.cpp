// The window's and the console's keys: Windows' own scan codes and characters
// to the program's key strings, as xdotool's keys arrive under Wine and a
// keyboard's under Windows.

#include "windows/window_keys.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "key_string_printer.h"
#include "seam/scan_codes.h"

namespace rays::test {
namespace {

// lParam of a WM_KEYDOWN: the scan code, the extended bit, Alt, the repeat.
enum Flags : std::uint32_t { None = 0, Extended = 1u << 24, Alt = 1u << 29, Repeat = 1u << 30 };
// Builds the value bit by bit instead of using the code under test: Left on the cursor block is
// 0x4b << 16, bit 24 and the count, 0x014b0001.
constexpr std::uint32_t lParamOf(std::uint8_t scanCode, std::uint32_t flags) {
    return (std::uint32_t{scanCode} << 16) | flags | 1u;  // a repeat count of 1
}

// One key message and what must come of it. An empty key means that the press gives no key string
// by itself: either its character brings the key, as for Enter, or there is none, as for right
// Ctrl.
struct PressCase {
    const char* name;
    unsigned virtualKey;
    std::uint8_t scanCode;
    std::uint32_t flags;
    // Kept apart from the flags because lParam has no bit for Ctrl; keyPressOf takes it as an
    // argument of its own.
    bool ctrl;
    std::optional<KeyString> key;
    bool command;  // F11 or Alt+Enter: full screen and back
};

// The scan code alone does not settle the key. Keypad 4 sends 0x4b with and without NumLock, and
// only the virtual key, VK_NUMPAD4 or VK_LEFT, tells the digit from the arrow. Keypad minus, 0x4a,
// likewise lies among the cursor keys' codes, 0x47 to 0x53. The extended bit does not change the
// arrow: Left is the same key string from either block.
const PressCase PressCases[] = {
    {"Left, cursor block", VK_LEFT, 0x4b, Extended, false, keys::Left, false},
    {"Right, cursor block", VK_RIGHT, 0x4d, Extended, false, keys::Right, false},
    {"Up", VK_UP, 0x48, Extended, false, KeyString::extended(scan::Up), false},
    {"Down", VK_DOWN, 0x50, Extended, false, KeyString::extended(scan::Down), false},
    {"Home", VK_HOME, 0x47, Extended, false, KeyString::extended(scan::Home), false},
    {"End", VK_END, 0x4f, Extended, false, KeyString::extended(scan::End), false},
    {"Page Up", VK_PRIOR, 0x49, Extended, false, KeyString::extended(scan::PageUp), false},
    {"Page Down", VK_NEXT, 0x51, Extended, false, KeyString::extended(scan::PageDown), false},
    {"Insert", VK_INSERT, 0x52, Extended, false, KeyString::extended(scan::Insert), false},
    {"Delete", VK_DELETE, 0x53, Extended, false, KeyString::extended(scan::Delete), false},
    {"Left held down repeats", VK_LEFT, 0x4b, Extended | Repeat, false, keys::Left, false},
    {"keypad 4 without NumLock", VK_LEFT, 0x4b, None, false, keys::Left, false},
    {"keypad 4 with NumLock: a digit", VK_NUMPAD4, 0x4b, None, false, std::nullopt, false},
    {"keypad 5 without NumLock", VK_CLEAR, 0x4c, None, false,
     KeyString::extended(scan::KeypadCentre), false},
    {"keypad point with NumLock: a character", VK_DECIMAL, 0x53, None, false, std::nullopt, false},
    {"F1", VK_F1, 0x3b, None, false, KeyString::extended(scan::F1), false},
    {"F10", VK_F10, 0x44, None, false, KeyString::extended(scan::F10), false},
    {"F12: the BIOS's 134, not the keyboard's 0x58", VK_F12, 0x58, None, false,
     KeyString::extended(scan::F12), false},
    {"F11: the window's", VK_F11, 0x57, None, false, KeyString::extended(scan::F11), true},
    {"F11 held down: still the window's", VK_F11, 0x57, Repeat, false,
     KeyString::extended(scan::F11), true},
    {"Alt+Enter: the window's", VK_RETURN, 0x1c, Alt, false, std::nullopt, true},
    {"Alt+keypad Enter: the window's", VK_RETURN, 0x1c, Alt | Extended, false, std::nullopt, true},
    {"AltGr+Enter (Ctrl+Alt): no command", VK_RETURN, 0x1c, Alt, true, std::nullopt, false},
    {"Enter: a character", VK_RETURN, 0x1c, None, false, std::nullopt, false},
    {"Esc: a character", VK_ESCAPE, 0x01, None, false, std::nullopt, false},
    {"a letter: a character", 'A', 0x1e, None, false, std::nullopt, false},
    {"keypad minus: a character", VK_SUBTRACT, 0x4a, None, false, std::nullopt, false},
    {"right Ctrl: no key", VK_CONTROL, 0x1d, Extended, true, std::nullopt, false},
};

// Works with the character test below: Enter gives nothing here and keys::Enter as character 13,
// so code that asks both functions gets the key once. AltGr counts as Ctrl and Alt, which is why
// Ctrl has to cancel the Alt+Enter command.
TEST(WindowKeys, ScanCodesGiveTheProgramsKeysAndTheWindowsCommands) {
    for (const PressCase& c : PressCases) {
        const KeyPress press = keyPressOf(c.virtualKey, lParamOf(c.scanCode, c.flags), c.ctrl);
        EXPECT_EQ(windowCommandOf(press).has_value(), c.command) << c.name;
        // A window command is the window's first: the key string only matters elsewhere
        // (a console has no full screen to switch).
        if (!c.command) {
            EXPECT_EQ(keyStringOfPress(press), c.key) << c.name;
        }
    }
}

// Sets all the fields at once, as 0x614d0001, then none of the flags, so that a field read from a
// wrong bit or stuck at one value shows up.
TEST(WindowKeys, TheLParamsFieldsAreReadWhereWindowsPutsThem) {
    const KeyPress press = keyPressOf(VK_RIGHT, lParamOf(0x4d, Extended | Alt | Repeat), true);
    EXPECT_EQ(press.scanCode, 0x4d);
    EXPECT_TRUE(press.extended);
    EXPECT_TRUE(press.alt);
    EXPECT_TRUE(press.repeat);
    EXPECT_TRUE(press.ctrl);
    // The repeat count of 1 is still in the low bits here and must not be taken for the repeat
    // flag.
    const KeyPress plain = keyPressOf('A', lParamOf(0x1e, None), false);
    EXPECT_FALSE(plain.extended || plain.alt || plain.repeat || plain.ctrl);
}

// The character is wider than a byte so that a case can hold one like 0x20ac, which cut to its low
// byte would be 0xac.
struct CharacterCase {
    const char* name;
    unsigned character;
    std::optional<KeyString> key;
};

// The cases stand at the edges of what is accepted: 26 and 27 give keys and 28 does not; space
// (32) and tilde (126) do and 127 does not. Some codes have two sources: Tab is 9, which is also
// Ctrl+I, and Enter is 13, also Ctrl+M, so the character alone cannot tell them apart.
const CharacterCase CharacterCases[] = {
    {"Enter", 13, keys::Enter},
    {"Esc", 27, keys::Esc},
    {"Backspace", 8, keys::Backspace},
    {"Tab", 9, keys::Tab},
    {"Ctrl+A", 1, KeyString::ordinary(1)},
    {"Ctrl+C", 3, KeyString::ordinary(3)},
    {"Ctrl+Z", 26, KeyString::ordinary(26)},
    {"space", ' ', KeyString::ordinary(' ')},
    {"a", 'a', KeyString::ordinary('a')},
    {"tilde", '~', KeyString::ordinary('~')},
    {"Ctrl+@ (NUL)", 0, std::nullopt},
    {"Ctrl+\\", 28, std::nullopt},
    {"Ctrl+Backspace (DEL)", 127, std::nullopt},
    {"e acute", 0xe9, std::nullopt},
    {"euro sign", 0x20ac, std::nullopt},
};

// Takes up the presses that keyStringOfPress leaves empty because a character follows. Anything
// refused here gives no key at all, not a replacement character.
TEST(WindowKeys, CharactersGiveOrdinaryKeysOfPlainAsciiOnly) {
    for (const CharacterCase& c : CharacterCases)
        EXPECT_EQ(keyStringOfCharacter(c.character), c.key) << c.name;
}

}  // namespace
}  // namespace rays::test
