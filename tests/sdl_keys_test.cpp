/*
 * Checks how SDL keyboard events become the program's key strings, with hand-built events and no
 * window. A press can settle its key at once, as arrows, Enter and Ctrl with a letter do, or leave
 * it to the text event that follows. The early tests take the stateless functions one at a time:
 * the string of a key-down, the window command, whether the press replaces its text, and the
 * strings of a text. The last one feeds whole event sequences to an SdlKeyDecoder, which must join
 * both sources so that no press is lost or counted twice.
 */
#include "sdl/sdl_keys.h"
#include "key_string_printer.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace rays {

namespace {

// These are the left-hand modifier bits only. SDL gives the right-hand keys bits of their own, so
// the cases that need them name KMOD_RCTRL, KMOD_RALT or KMOD_RSHIFT.
constexpr Uint16 Ctrl = KMOD_LCTRL;
constexpr Uint16 Shift = KMOD_LSHIFT;
constexpr Uint16 Alt = KMOD_LALT;
constexpr Uint16 NumLock = KMOD_NUM;

// A key of the US layout, with the scancode SDL gives it there (letters and the keys named
// by their scancode; the rest need none here).
SDL_Keysym keysym(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    // Keys without a character carry their scancode in the keycode under a mask bit, so clearing
    // that bit recovers it. Letters run in the same order in both enumerations: SDLK_c is 2 past
    // SDLK_a, and so its scancode is 2 past SDL_SCANCODE_A. Keys such as Enter or 1 match neither
    // branch and keep the unknown scancode.
    SDL_Scancode place = SDL_SCANCODE_UNKNOWN;
    if (sym & SDLK_SCANCODE_MASK)
        place = static_cast<SDL_Scancode>(sym & ~SDLK_SCANCODE_MASK);
    else if (sym >= SDLK_a && sym <= SDLK_z)
        place = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (sym - SDLK_a));
    return SDL_Keysym{place, sym, mod, 0};
}

// A key whose layout puts a different character at a place on the US keyboard.
SDL_Keysym keysymAt(SDL_Scancode place, SDL_Keycode sym, Uint16 mod) {
    // Place and character are given separately because Ctrl with a letter may be decided by either
    // one, and keysym() can only build pairs that agree.
    return SDL_Keysym{place, sym, mod, 0};
}

// An empty expected value means that the key-down itself gives no string. The key may still type
// one through its text event, as a plain letter does, or give nothing, as a lone Shift does.
struct KeyDownCase {
    const char* name;
    SDL_Keysym key;
    std::optional<KeyString> expected;
};

constexpr std::optional<KeyString> None = std::nullopt;
// The code is the PC's extended key code: F1 to F10 run from 59 to 68 without a gap, but F12 is
// 134, so it can't be reached by counting on from F10.
constexpr KeyString ext(std::uint8_t code) { return KeyString::extended(code); }
constexpr KeyString ord(std::uint8_t code) { return KeyString::ordinary(code); }

TEST(KeyStringFromKeyDown, GivesThePcStringsForKeysWithoutACharacter) {
    // Modifiers must not change these keys: Shift+Tab is still Tab, and Ctrl+Left is still Left.
    // F11 gives no string because it is a window command, while F12 next to it does reach the
    // program.
    const KeyDownCase cases[] = {
        {"Esc", keysym(SDLK_ESCAPE), keys::Esc},
        {"Enter", keysym(SDLK_RETURN), keys::Enter},
        {"the other Return", keysym(SDLK_RETURN2), keys::Enter},
        {"keypad Enter", keysym(SDLK_KP_ENTER), keys::Enter},
        {"keypad Enter with NumLock", keysym(SDLK_KP_ENTER, NumLock), keys::Enter},
        {"Backspace", keysym(SDLK_BACKSPACE), keys::Backspace},
        {"Tab", keysym(SDLK_TAB), keys::Tab},
        {"Shift+Tab", keysym(SDLK_TAB, Shift), keys::Tab},
        {"Left", keysym(SDLK_LEFT), keys::Left},
        {"Right", keysym(SDLK_RIGHT), keys::Right},
        {"Up", keysym(SDLK_UP), keys::Up},
        {"Down", keysym(SDLK_DOWN), keys::Down},
        {"Left with NumLock on", keysym(SDLK_LEFT, NumLock), keys::Left},
        {"Ctrl+Left", keysym(SDLK_LEFT, Ctrl), keys::Left},
        {"Home", keysym(SDLK_HOME), ext(71)},
        {"PgUp", keysym(SDLK_PAGEUP), ext(73)},
        {"End", keysym(SDLK_END), ext(79)},
        {"PgDn", keysym(SDLK_PAGEDOWN), ext(81)},
        {"Ins", keysym(SDLK_INSERT), ext(82)},
        {"Del", keysym(SDLK_DELETE), ext(83)},
        {"F1", keysym(SDLK_F1), ext(59)},
        {"F5", keysym(SDLK_F5), ext(63)},
        {"F10", keysym(SDLK_F10), ext(68)},
        {"F11 is the window's own", keysym(SDLK_F11), None},
        {"Shift+F11 too", keysym(SDLK_F11, Shift), None},
        {"F12", keysym(SDLK_F12), ext(134)},
        {"F13 has no PC code", keysym(SDLK_F13), None},
        {"Print Screen", keysym(SDLK_PRINTSCREEN), None},
        {"Pause", keysym(SDLK_PAUSE), None},
        {"a Ctrl key alone", keysym(SDLK_LCTRL, Ctrl), None},
        {"a Shift key alone", keysym(SDLK_RSHIFT, KMOD_RSHIFT), None},
        {"Caps Lock", keysym(SDLK_CAPSLOCK, KMOD_CAPS), None},
    };
    for (const KeyDownCase& c : cases) EXPECT_EQ(keyStringFromKeyDown(c.key), c.expected) << c.name;
}

TEST(WindowCommandOf, F11AndAltEnterSwitchFullScreenAndEnterStaysEnter) {
    constexpr std::optional<WindowCommand> Toggle = WindowCommand::ToggleFullScreen;
    // Each press is either a command or a key string, or neither, but not both; otherwise
    // Alt+Enter would switch the screen and also be taken as Enter. Alt counts on either side and
    // with Shift added, but Ctrl together with Alt may be AltGr, so that press stays a plain
    // Enter.
    const struct {
        const char* name;
        SDL_Keysym key;
        std::optional<WindowCommand> command;
        std::optional<KeyString> keyString;
    } cases[] = {
        {"F11", keysym(SDLK_F11), Toggle, None},
        {"Alt+F11", keysym(SDLK_F11, Alt), Toggle, None},
        {"Alt+Enter", keysym(SDLK_RETURN, Alt), Toggle, None},
        {"right Alt+Enter", keysym(SDLK_RETURN, KMOD_RALT), Toggle, None},
        {"Alt+keypad Enter", keysym(SDLK_KP_ENTER, Alt | NumLock), Toggle, None},
        {"Alt+Shift+Enter", keysym(SDLK_RETURN, Alt | Shift), Toggle, None},
        {"Enter", keysym(SDLK_RETURN), std::nullopt, keys::Enter},
        {"keypad Enter", keysym(SDLK_KP_ENTER), std::nullopt, keys::Enter},
        {"keypad Enter with NumLock", keysym(SDLK_KP_ENTER, NumLock), std::nullopt, keys::Enter},
        {"Shift+Enter", keysym(SDLK_RETURN, Shift), std::nullopt, keys::Enter},
        {"Ctrl+Enter", keysym(SDLK_RETURN, Ctrl), std::nullopt, keys::Enter},
        {"AltGr+Enter as Ctrl+Alt", keysym(SDLK_RETURN, Ctrl | KMOD_RALT), std::nullopt,
         keys::Enter},
        {"F10", keysym(SDLK_F10), std::nullopt, ext(68)},
        {"F12", keysym(SDLK_F12), std::nullopt, ext(134)},
        {"Alt alone", keysym(SDLK_LALT, Alt), std::nullopt, None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(windowCommandOf(c.key), c.command) << c.name;
        EXPECT_EQ(keyStringFromKeyDown(c.key), c.keyString) << c.name;
        // A command has no key string, so this is what makes a text event arriving with the press
        // be dropped instead of typed.
        if (c.command) {
            EXPECT_TRUE(keyDownReplacesText(c.key)) << c.name << " must type nothing";
        }
    }
}

TEST(KeyStringFromKeyDown, KeypadIsTheCursorBlockWithoutNumLockOrWithShift) {
    // Only NumLock without Shift makes the digits and the point type. Shift undoes NumLock but
    // doesn't stand in for it: Shift alone still gives the cursor key, so the rule is not a plain
    // exclusive or. The keys + and / are not part of the cursor block and are left to their text
    // in either state.
    const KeyDownCase cases[] = {
        {"KP 7 is Home", keysym(SDLK_KP_7), ext(71)},
        {"KP 8 is Up", keysym(SDLK_KP_8), keys::Up},
        {"KP 9 is PgUp", keysym(SDLK_KP_9), ext(73)},
        {"KP 4 is Left", keysym(SDLK_KP_4), keys::Left},
        {"KP 5 has its own code", keysym(SDLK_KP_5), ext(76)},
        {"KP 6 is Right", keysym(SDLK_KP_6), keys::Right},
        {"KP 1 is End", keysym(SDLK_KP_1), ext(79)},
        {"KP 2 is Down", keysym(SDLK_KP_2), keys::Down},
        {"KP 3 is PgDn", keysym(SDLK_KP_3), ext(81)},
        {"KP 0 is Ins", keysym(SDLK_KP_0), ext(82)},
        {"KP . is Del", keysym(SDLK_KP_PERIOD), ext(83)},
        {"KP 4 with NumLock types its digit", keysym(SDLK_KP_4, NumLock), None},
        {"KP 6 with NumLock types its digit", keysym(SDLK_KP_6, NumLock), None},
        {"KP . with NumLock types its point", keysym(SDLK_KP_PERIOD, NumLock), None},
        {"Shift+KP 4 with NumLock is Left", keysym(SDLK_KP_4, NumLock | Shift), keys::Left},
        {"Shift+KP 6 with NumLock is Right", keysym(SDLK_KP_6, NumLock | KMOD_RSHIFT), keys::Right},
        // X11 sends no text for it, so a digit would never come.
        {"Shift+KP 4 without NumLock is still Left", keysym(SDLK_KP_4, Shift), keys::Left},
        {"KP + always types", keysym(SDLK_KP_PLUS), None},
        {"KP / always types", keysym(SDLK_KP_DIVIDE, NumLock), None},
    };
    for (const KeyDownCase& c : cases) EXPECT_EQ(keyStringFromKeyDown(c.key), c.expected) << c.name;
}

TEST(KeyStringFromKeyDown, CtrlWithALetterGivesItsControlCode) {
    // The code is the letter's position in the alphabet, so C gives 3 and Z gives 26, whatever
    // Shift or Caps Lock say. The layout's own character decides if it is ASCII: q in the US A
    // place gives 17, and a comma in the US M place gives nothing. Only for a non-ASCII character
    // does the US place decide, so the Cyrillic key in the C place gives 3. Ctrl with Alt gives
    // nothing here, since it may be AltGr typing a character.
    const KeyDownCase cases[] = {
        {"Ctrl+A", keysym(SDLK_a, Ctrl), ord(1)},
        {"Ctrl+C", keysym(SDLK_c, Ctrl), ord(3)},
        {"Ctrl+Z", keysym(SDLK_z, Ctrl), ord(26)},
        {"right Ctrl+C", keysym(SDLK_c, KMOD_RCTRL), ord(3)},
        {"Ctrl+Shift+A", keysym(SDLK_a, Ctrl | Shift), ord(1)},
        {"Ctrl+C with Caps Lock", keysym(SDLK_c, Ctrl | KMOD_CAPS), ord(3)},
        {"Ctrl+Alt+A, which is AltGr on some systems", keysym(SDLK_a, Ctrl | KMOD_RALT), None},
        {"Ctrl+1", keysym(SDLK_1, Ctrl), None},
        {"Ctrl+[", keysym(SDLK_LEFTBRACKET, Ctrl), None},
        {"Ctrl on the AZERTY key in the US A place is Ctrl+Q",
         keysymAt(SDL_SCANCODE_A, SDLK_q, Ctrl), ord(17)},
        {"Ctrl on the AZERTY comma in the US M place", keysymAt(SDL_SCANCODE_M, SDLK_COMMA, Ctrl),
         None},
        {"Ctrl on the Cyrillic key in the US C place is Ctrl+C",
         keysymAt(SDL_SCANCODE_C, 0x0441, Ctrl), ord(3)},
        {"Ctrl on a non-ASCII key that is no letter place",
         keysymAt(SDL_SCANCODE_APOSTROPHE, 0x00e4, Ctrl), None},
        {"a, which comes as text", keysym(SDLK_a), None},
        {"Shift+a, which comes as text", keysym(SDLK_a, Shift), None},
        {"Alt+a", keysym(SDLK_a, Alt), None},
        {"Space, which comes as text", keysym(SDLK_SPACE), None},
        {"Cyrillic letter without Ctrl", keysymAt(SDL_SCANCODE_C, 0x0441, KMOD_NONE), None},
    };
    for (const KeyDownCase& c : cases) EXPECT_EQ(keyStringFromKeyDown(c.key), c.expected) << c.name;
}

TEST(KeyDownReplacesText, OnlyWhenThePressHasSettledTheKey) {
    // True is not the same as having a key string: Ctrl+1 has none, yet its text must still be
    // dropped, or the press would type a 1. False leaves the key to its text event.
    const struct {
        const char* name;
        SDL_Keysym key;
        bool expected;
    } cases[] = {
        {"a letter types", keysym(SDLK_a), false},
        {"Alt+a types", keysym(SDLK_a, Alt), false},
        {"KP 4 with NumLock types", keysym(SDLK_KP_4, NumLock), false},
        {"AltGr as Ctrl+Alt types", keysym(SDLK_q, Ctrl | KMOD_RALT), false},
        {"Left gave its string", keysym(SDLK_LEFT), true},
        {"KP 4 without NumLock gave Left", keysym(SDLK_KP_4), true},
        {"Enter gave its string", keysym(SDLK_RETURN), true},
        {"Ctrl+C gave 3", keysym(SDLK_c, Ctrl), true},
        {"Ctrl+1 gives nothing, its text included", keysym(SDLK_1, Ctrl), true},
    };
    for (const auto& c : cases) EXPECT_EQ(keyDownReplacesText(c.key), c.expected) << c.name;
}

TEST(KeyStringsFromText, KeepsPrintableAsciiOnly) {
    using namespace std::string_literals;
    // The accepted range is 32 to 126, both ends included. Every byte of a multi-byte UTF-8
    // character is 128 or more, so such a character gives nothing at all, while the ASCII
    // characters around it are kept in order. A hex escape takes in every hex digit after it, so a
    // letter from a to f could not follow one directly as the M does here.
    const struct {
        const char* name;
        std::string text;
        std::vector<KeyString> expected;
    } cases[] = {
        {"a letter", "a", {ord('a')}},
        {"a capital", "A", {ord('A')}},
        {"lowest: space", " ", {ord(32)}},
        {"highest: tilde", "~", {ord(126)}},
        {"DEL is no printable", "\x7f", {}},
        {"a control character", "\x1f", {}},
        {"nothing", "", {}},
        {"two-byte character", "\xc3\xa9", {}},
        {"three-byte character", "\xe2\x82\xac", {}},
        {"four-byte character", "\xf0\x9f\x98\x80", {}},
        {"several characters in order", "K\xc3\xa9M", {ord('K'), ord('M')}},
    };
    for (const auto& c : cases) EXPECT_EQ(keyStringsFromText(c.text), c.expected) << c.name;
}

SDL_Event keyDown(SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event e{};
    e.key.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat;
    e.key.keysym = keysym(sym, mod);
    return e;
}

SDL_Event keyUp(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    // Starting from keyDown() gives the release the same keysym as its press, so the two can be
    // matched.
    SDL_Event e = keyDown(sym, mod);
    e.key.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    return e;
}

SDL_Event text(const char* utf8) {
    SDL_Event e{};
    e.text.type = SDL_TEXTINPUT;
    // The event holds its text in a fixed array, not through a pointer; the copy is cut to fit if
    // need be and always ends in a null byte.
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    return e;
}

// Most sequences are what SDL 2.26 delivered under X11 (Xvfb, XTest presses); the Ctrl+C with
// text and the AltGr one are what other systems may send, and must still give one string.
TEST(SdlKeyDecoder, GivesOneStringPerPress) {
    // A settled press swallows the text that comes with it: in the Ctrl+C case with text, the
    // key-down gives 3 and the "c" is dropped. That must end when the key is released, so the x
    // after Enter's release is kept, and also when another key goes down, so the m typed while
    // Left is still held is kept. Held keys give one string for each repeat, from the key-down for
    // Right and from the text for k.
    const struct {
        const char* name;
        std::vector<SDL_Event> events;
        std::vector<KeyString> expected;
    } cases[] = {
        {"a letter comes from its text", {keyDown(SDLK_a), text("a"), keyUp(SDLK_a)}, {ord('a')}},
        {"Shift+a",
         {keyDown(SDLK_LSHIFT, Shift), keyDown(SDLK_a, Shift), text("A"), keyUp(SDLK_LSHIFT),
          keyUp(SDLK_a)},
         {ord('A')}},
        {"Enter, with no text", {keyDown(SDLK_RETURN), keyUp(SDLK_RETURN)}, {keys::Enter}},
        {"Ctrl+C, with no text, Ctrl released first",
         {keyDown(SDLK_LCTRL, Ctrl), keyDown(SDLK_c, Ctrl), keyUp(SDLK_LCTRL), keyUp(SDLK_c)},
         {ord(3)}},
        {"Ctrl+C on a system that also sends its letter",
         {keyDown(SDLK_c, Ctrl), text("c"), keyUp(SDLK_c)},
         {ord(3)}},
        {"Ctrl+1, whose text SDL does send",
         {keyDown(SDLK_LCTRL, Ctrl), keyDown(SDLK_1, Ctrl), text("1"), keyUp(SDLK_LCTRL),
          keyUp(SDLK_1)},
         {}},
        {"keypad Del from a keypad point key that types its point even without NumLock",
         {keyDown(SDLK_KP_PERIOD), text("."), keyUp(SDLK_KP_PERIOD)},
         {ext(83)}},
        {"keypad digit with NumLock",
         {keyDown(SDLK_KP_4, NumLock), text("4"), keyUp(SDLK_KP_4, NumLock)},
         {ord('4')}},
        {"AltGr as Ctrl+Alt types its character",
         {keyDown(SDLK_q, Ctrl | KMOD_RALT), text("@"), keyUp(SDLK_q)},
         {ord('@')}},
        {"a held key repeats",
         {keyDown(SDLK_RIGHT), keyDown(SDLK_RIGHT, KMOD_NONE, 1), keyDown(SDLK_RIGHT, KMOD_NONE, 1),
          keyUp(SDLK_RIGHT)},
         {keys::Right, keys::Right, keys::Right}},
        {"a held letter repeats with its text",
         {keyDown(SDLK_k), text("k"), keyDown(SDLK_k, KMOD_NONE, 1), text("k"), keyUp(SDLK_k)},
         {ord('k'), ord('k')}},
        {"text after a settled key is released belongs to no press",
         {keyDown(SDLK_RETURN), keyUp(SDLK_RETURN), text("x")},
         {keys::Enter, ord('x')}},
        {"a typed key after a settled one is not dropped",
         {keyDown(SDLK_LEFT), keyDown(SDLK_m), text("m"), keyUp(SDLK_LEFT), keyUp(SDLK_m)},
         {keys::Left, ord('m')}},
        {"text of a character with no key", {text("\xc3\xa9")}, {}},
        {"mixed keys in the order typed",
         {keyDown(SDLK_ESCAPE), keyUp(SDLK_ESCAPE), keyDown(SDLK_z), text("z"), keyUp(SDLK_z),
          keyDown(SDLK_KP_ENTER), keyUp(SDLK_KP_ENTER)},
         {keys::Esc, ord('z'), keys::Enter}},
    };
    for (const auto& c : cases) {
        // The decoder remembers the last press between events, so each sequence needs a fresh one
        // and must pass through it in order; a shared one could let a case swallow the next case's
        // text.
        SdlKeyDecoder decoder;
        std::vector<KeyString> keys;
        for (const SDL_Event& e : c.events)
            for (const KeyString& k : decoder.decode(e)) keys.push_back(k);
        // Comparing the whole list catches a string that is missing, doubled or out of order.
        EXPECT_EQ(keys, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace rays
