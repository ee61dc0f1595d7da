#pragma once

#include <cstdint>
#include <optional>

#include "seam/key_string.h"

namespace rays {

// A key going down, as Windows tells it in a window's WM_KEYDOWN or
// WM_SYSKEYDOWN or in a console's key record: the PC keyboard's own scan code
// (with the extended bit of the keys the PC/AT added: the cursor block, the
// keypad's Enter), the virtual key the layout makes of it, and the state
// around it.
struct KeyPress {
    std::uint8_t scanCode = 0;
    bool extended = false;
    unsigned virtualKey = 0;
    bool alt = false;
    bool ctrl = false;
    bool repeat = false;  // held down: the keyboard's own repeat
};

// From a WM_KEYDOWN or WM_SYSKEYDOWN: lParam holds the scan code in bits 16
// to 23, the extended bit in 24, Alt in 29 and the repeat in 30; Ctrl is
// read by the caller (GetKeyState).
KeyPress keyPressOf(unsigned virtualKey, std::uint32_t lParam, bool ctrl);

// F11 and Alt+Enter switch the window between full screen and back, as in
// the Linux window; neither reaches the program, held down or not (the window
// acts on the first press only).
enum class WindowCommand { ToggleFullScreen };
std::optional<WindowCommand> windowCommandOf(const KeyPress& press);

// The key string of a key that types no character: the cursor keys, F1 to
// F12, the keypad's cursor keys without NumLock. The project's codes are the
// PC's scan codes, except F11 and F12 (0x57 and 0x58 on the keyboard, 133 and
// 134 from the BIOS).
std::optional<KeyString> keyStringOfPress(const KeyPress& press);

// The key string of a typed character (WM_CHAR, a console key record's
// character): Esc, Enter, Backspace, Tab, Ctrl+A to Ctrl+Z and printable
// ASCII. Everything else, non-ASCII included, is no key of the program's.
std::optional<KeyString> keyStringOfCharacter(unsigned character);

}  // namespace rays
