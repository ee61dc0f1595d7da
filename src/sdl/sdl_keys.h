#pragma once

#include <SDL.h>

#include <optional>
#include <string_view>
#include <vector>

#include "seam/key_string.h"

namespace rays {

// SDL reports a press twice over: SDL_KEYDOWN names the key, and SDL_TEXTINPUT (when text
// input is on, as it is by default on desktops) carries the character the user's keyboard
// layout makes of it. Characters are taken from the text, so that they come out as typed
// on any layout; everything else - Esc, Enter, Backspace, Tab, Ctrl+letter, the cursor and
// function keys - is taken from the key press. SDL sends no text for control characters,
// but it does for some presses that the key press has already settled (Ctrl+1 gives the
// text "1"), so such text is dropped: see SdlKeyDecoder.

// What the window itself does with a press, keeping it from the program: F11, and Alt+Enter
// (either Enter, Ctrl not held, as Ctrl+Alt is AltGr on some systems), switch between the
// window and the whole screen.
enum class WindowCommand { ToggleFullScreen };
std::optional<WindowCommand> windowCommandOf(const SDL_Keysym& key);

// The key string a press gives by itself, or none: the keys that type a character are left
// to their text. The keypad gives the cursor block's strings when NumLock is off or Shift is
// held, and its digits (as text) only with NumLock on and no Shift.
// Ctrl+A to Ctrl+Z (Alt not held) give 1 to 26; on a layout without Latin letters the key's
// position on a US keyboard picks the letter. Other modifiers are ignored: Ctrl+Left is Left.
std::optional<KeyString> keyStringFromKeyDown(const SDL_Keysym& key);

// Whether the text SDL may send for this press is to be dropped: either the press has given
// its key string already or was a window command, or Ctrl (without Alt, which together with
// Ctrl is AltGr on some systems) is held, when the key press alone decides, as the PC
// keyboard makes nothing of Ctrl with a digit or a punctuation key.
bool keyDownReplacesText(const SDL_Keysym& key);

// One key string for each printable ASCII character (32 to 126) of a piece of UTF-8 text, in
// order. Other characters give nothing: the program knows no code for them.
std::vector<KeyString> keyStringsFromText(std::string_view utf8);

// Turns the stream of SDL events into key strings, one per press and one per repeat of a held
// key, never two for one press. The text SDL sends for a press comes right after its
// SDL_KEYDOWN and before the next key event, so the decoder remembers from one event to the
// next whether the latest press has replaced its text.
class SdlKeyDecoder {
public:
    // The key strings this event gives, in the order typed; empty for events that give none.
    std::vector<KeyString> decode(const SDL_Event& event);

private:
    bool dropText_ = false;
};

}  // namespace rays
