#include "windows/window_keys.h"

#include <windows.h>

#include "seam/scan_codes.h"

namespace rays {

namespace {
// The keyboard's scan codes of F11 and F12, which the BIOS hands on as 133
// and 134.
constexpr std::uint8_t KeyboardF11 = 0x57;
constexpr std::uint8_t KeyboardF12 = 0x58;

// The cursor keys share their scan codes with the keypad's: without the
// extended bit the key is the keypad's, and with NumLock on (and no Shift)
// the layout makes it a digit, which comes as a character.
bool keypadDigit(unsigned virtualKey) {
    return (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9) || virtualKey == VK_DECIMAL;
}

bool cursorKey(std::uint8_t code) {
    switch (code) {
        case scan::Home:
        case scan::Up:
        case scan::PageUp:
        case scan::Left:
        case scan::KeypadCentre:
        case scan::Right:
        case scan::End:
        case scan::Down:
        case scan::PageDown:
        case scan::Insert:
        case scan::Delete: return true;
        default: return false;
    }
}
}  // namespace

KeyPress keyPressOf(unsigned virtualKey, std::uint32_t lParam, bool ctrl) {
    KeyPress press;
    press.scanCode = static_cast<std::uint8_t>((lParam >> 16) & 0xff);
    press.extended = (lParam & (1u << 24)) != 0;
    press.virtualKey = virtualKey;
    press.alt = (lParam & (1u << 29)) != 0;
    press.ctrl = ctrl;
    press.repeat = (lParam & (1u << 30)) != 0;
    return press;
}

std::optional<WindowCommand> windowCommandOf(const KeyPress& press) {
    if (press.scanCode == KeyboardF11 && !press.extended) return WindowCommand::ToggleFullScreen;
    // AltGr is Ctrl+Alt on Windows: not a command.
    if (press.virtualKey == VK_RETURN && press.alt && !press.ctrl)
        return WindowCommand::ToggleFullScreen;
    return std::nullopt;
}

std::optional<KeyString> keyStringOfPress(const KeyPress& press) {
    const std::uint8_t code = press.scanCode;
    if (code >= scan::F1 && code <= scan::F10 && !press.extended) return KeyString::extended(code);
    if (code == KeyboardF11 && !press.extended) return KeyString::extended(scan::F11);
    if (code == KeyboardF12 && !press.extended) return KeyString::extended(scan::F12);
    if (cursorKey(code) && (press.extended || !keypadDigit(press.virtualKey)))
        return KeyString::extended(code);
    return std::nullopt;
}

std::optional<KeyString> keyStringOfCharacter(unsigned character) {
    const bool control = character >= 1 && character <= 26;  // Backspace, Tab, Enter among them
    const bool printable = character >= 32 && character <= 126;
    if (control || printable || character == 27)
        return KeyString::ordinary(static_cast<std::uint8_t>(character));
    return std::nullopt;
}

}  // namespace rays
