#pragma once

#include <optional>
#include <string_view>

#include "seam/key_string.h"

namespace rays {

// What a browser's KeyboardEvent tells about one press: `key` is the character or the name
// the user's layout makes of it ("a", "ArrowLeft", "Enter"), `code` the key's place on a US
// keyboard ("KeyA", "Numpad4"). The browser has already applied NumLock and Shift to `key`:
// a keypad 4 is "ArrowLeft" without NumLock and "4" with it.
struct BrowserKey {
    std::string_view key;
    std::string_view code;
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
};

// The key string of a press, the same as the desktop window gives for it, or none. Esc,
// Enter (either), Backspace and Tab give their codes and the cursor and function keys their
// extended strings whatever the modifiers; Ctrl+A to Ctrl+Z (Alt not held) give 1 to 26,
// taking the letter from the key's US place when the layout types no Latin letter there;
// Ctrl with any other key gives nothing, as on the PC. A printable ASCII character gives
// itself. Meta (the Command or Windows key) belongs to the browser and the desktop: such
// presses give nothing.
std::optional<KeyString> keyStringOf(const BrowserKey& press);

// Whether the demo acts on the key (Esc, Enter, Left, Right): only then is the browser's
// own use of it (scrolling, activating a button) held back. Every other key is still
// handed to the program, which takes it and drops it, but the browser keeps it too.
bool demoActsOn(const KeyString& key);

}  // namespace rays
