#include "sdl/sdl_keys.h"

namespace rays {

namespace {

constexpr bool ctrlWithoutAlt(Uint16 mod) {
    return (mod & KMOD_CTRL) != 0 && (mod & KMOD_ALT) == 0;
}

// The PC scan codes that the BIOS hands on, after a 0 byte, for keys without a character.
std::optional<std::uint8_t> scanCodeOf(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_HOME: return scan::Home;
        case SDLK_UP: return scan::Up;
        case SDLK_PAGEUP: return scan::PageUp;
        case SDLK_LEFT: return scan::Left;
        case SDLK_RIGHT: return scan::Right;
        case SDLK_END: return scan::End;
        case SDLK_DOWN: return scan::Down;
        case SDLK_PAGEDOWN: return scan::PageDown;
        case SDLK_INSERT: return scan::Insert;
        case SDLK_DELETE: return scan::Delete;
        case SDLK_F1: return scan::functionKey(1);
        case SDLK_F2: return scan::functionKey(2);
        case SDLK_F3: return scan::functionKey(3);
        case SDLK_F4: return scan::functionKey(4);
        case SDLK_F5: return scan::functionKey(5);
        case SDLK_F6: return scan::functionKey(6);
        case SDLK_F7: return scan::functionKey(7);
        case SDLK_F8: return scan::functionKey(8);
        case SDLK_F9: return scan::functionKey(9);
        case SDLK_F10: return scan::functionKey(10);
        case SDLK_F12: return scan::F12;
        default: return std::nullopt;
    }
}

// SDL names a keypad key by its digit whatever the NumLock state, and reports the state in
// the modifiers. Without NumLock the keys are the cursor block's, and 5 has a code of its own.
std::optional<std::uint8_t> keypadScanCodeOf(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_KP_7: return scan::Home;
        case SDLK_KP_8: return scan::Up;
        case SDLK_KP_9: return scan::PageUp;
        case SDLK_KP_4: return scan::Left;
        case SDLK_KP_5: return scan::KeypadCentre;
        case SDLK_KP_6: return scan::Right;
        case SDLK_KP_1: return scan::End;
        case SDLK_KP_2: return scan::Down;
        case SDLK_KP_3: return scan::PageDown;
        case SDLK_KP_0: return scan::Insert;
        case SDLK_KP_PERIOD: return scan::Delete;
        default: return std::nullopt;
    }
}

// Shift turns a keypad with NumLock on back into cursor keys, as on the PC. With NumLock
// off, X11's keypad map ignores Shift and sends no text, so the key stays a cursor key there
// too rather than waiting for a digit that never comes.
constexpr bool keypadNavigates(Uint16 mod) {
    const bool numLock = (mod & KMOD_NUM) != 0;
    const bool shift = (mod & KMOD_SHIFT) != 0;
    return !numLock || shift;
}

// The letter, 1 for A to 26 for Z, of a Ctrl+letter press, or none.
std::optional<std::uint8_t> controlLetterOf(const SDL_Keysym& key) {
    if (key.sym >= SDLK_a && key.sym <= SDLK_z)
        return static_cast<std::uint8_t>(key.sym - SDLK_a + 1);
    // A key that types a non-ASCII character stands for the Latin letter at its place on a
    // US keyboard, so that Ctrl+C is where the user expects it on, say, a Cyrillic layout.
    // ASCII keys are never moved this way: on AZERTY the key in the US A place is Q.
    const bool typesNonAscii = key.sym >= 128 && (key.sym & SDLK_SCANCODE_MASK) == 0;
    if (typesNonAscii && key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z)
        return static_cast<std::uint8_t>(key.scancode - SDL_SCANCODE_A + 1);
    return std::nullopt;
}

}  // namespace

std::optional<WindowCommand> windowCommandOf(const SDL_Keysym& key) {
    if (key.sym == SDLK_F11) return WindowCommand::ToggleFullScreen;
    const bool enter =
        key.sym == SDLK_RETURN || key.sym == SDLK_RETURN2 || key.sym == SDLK_KP_ENTER;
    if (enter && (key.mod & KMOD_ALT) != 0 && (key.mod & KMOD_CTRL) == 0)
        return WindowCommand::ToggleFullScreen;
    return std::nullopt;
}

std::optional<KeyString> keyStringFromKeyDown(const SDL_Keysym& key) {
    if (windowCommandOf(key)) return std::nullopt;
    switch (key.sym) {
        case SDLK_ESCAPE: return keys::Esc;
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER: return keys::Enter;
        case SDLK_BACKSPACE: return keys::Backspace;
        case SDLK_TAB: return keys::Tab;
        default: break;
    }
    if (const auto code = scanCodeOf(key.sym)) return KeyString::extended(*code);
    if (keypadNavigates(key.mod))
        if (const auto code = keypadScanCodeOf(key.sym)) return KeyString::extended(*code);
    if (ctrlWithoutAlt(key.mod))
        if (const auto letter = controlLetterOf(key)) return KeyString::ordinary(*letter);
    return std::nullopt;
}

bool keyDownReplacesText(const SDL_Keysym& key) {
    return ctrlWithoutAlt(key.mod) || windowCommandOf(key).has_value() ||
           keyStringFromKeyDown(key).has_value();
}

std::vector<KeyString> keyStringsFromText(std::string_view utf8) {
    // Every byte of a multi-byte UTF-8 character is 128 or more, so skipping those bytes
    // skips exactly the non-ASCII characters.
    std::vector<KeyString> result;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte <= 126) result.push_back(KeyString::ordinary(byte));
    }
    return result;
}

std::vector<KeyString> SdlKeyDecoder::decode(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN: {
            // A repeat of a held key counts as a press of its own, as it does on the PC.
            dropText_ = keyDownReplacesText(event.key.keysym);
            if (const auto key = keyStringFromKeyDown(event.key.keysym)) return {*key};
            return {};
        }
        case SDL_KEYUP:
            // A press's text comes before any later key event; text after this belongs to no
            // key press that could have replaced it (an input method, or a synthetic event).
            dropText_ = false;
            return {};
        case SDL_TEXTINPUT:
            if (dropText_) return {};
            return keyStringsFromText(event.text.text);
        default: return {};
    }
}

}  // namespace rays
