/*
 * Text goes out through two handles and key records come in through a third. Each output handle is
 * tested once, at construction, and every later write follows that answer: UTF-16 for a console,
 * raw bytes for a file or pipe. On the way in, key records become key strings for the caller's
 * sink.
 */
#include "windows/console.h"

#include "windows/wide_text.h"
#include "windows/window_keys.h"

namespace rays {

namespace {
// GetConsoleMode fails for a file or a pipe, which tells redirected output from a console.
bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}
}  // namespace

// The tests read the handles, so the handles must stay declared first in the class.
Console::Console()
    : output_(GetStdHandle(STD_OUTPUT_HANDLE)),
      error_(GetStdHandle(STD_ERROR_HANDLE)),
      outputIsConsole_(isConsole(output_)),
      errorIsConsole_(isConsole(error_)) {}

void Console::writeTo(HANDLE handle, bool console, std::string_view text) {
    if (!handle || handle == INVALID_HANDLE_VALUE || text.empty()) return;
    if (console) {
        const std::wstring wide = wideText(text);
        DWORD written = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    // A pipe may take less than all at once.
    while (!text.empty()) {
        // If 4 of 10 bytes are taken, the next pass offers the other 6. A failure or a count of
        // zero drops the rest, since going on could loop for ever.
        DWORD written = 0;
        if (!WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
            written == 0)
            return;
        text.remove_prefix(written);
    }
}

void Console::clear() {
    if (!outputIsConsole_) return;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(output_, &info)) return;
    // The whole buffer is blanked, scrolled-off lines included: 80 columns by 300 rows make 24000
    // cells.
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    const COORD origin{0, 0};
    DWORD done = 0;
    FillConsoleOutputCharacterW(output_, L' ', cells, origin, &done);
    FillConsoleOutputAttribute(output_, info.wAttributes, cells, origin, &done);
    SetConsoleCursorPosition(output_, origin);
}

void ConsoleKeys::readInto(KeySink& keys) {
    for (;;) {
        DWORD waiting = 0;
        // ReadConsoleInputW blocks on an empty queue, so the count is asked first.
        if (!GetNumberOfConsoleInputEvents(input_, &waiting) || waiting == 0) return;
        INPUT_RECORD records[16];
        DWORD got = 0;
        if (!ReadConsoleInputW(input_, records, 16, &got) || got == 0) return;
        for (DWORD i = 0; i < got; ++i) {
            if (records[i].EventType != KEY_EVENT) continue;
            const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
            if (!key.bKeyDown) continue;
            KeyPress press;
            press.scanCode = static_cast<std::uint8_t>(key.wVirtualScanCode);
            press.extended = (key.dwControlKeyState & ENHANCED_KEY) != 0;
            press.virtualKey = key.wVirtualKeyCode;
            press.alt = (key.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
            press.ctrl = (key.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
            // The console repeats a held key as a count in one record.
            const int count = key.wRepeatCount > 0 ? key.wRepeatCount : 1;
            // The character wins when the record has one; arrows and function keys carry none and
            // go by scan code.
            const auto typed = key.uChar.UnicodeChar != 0
                                   ? keyStringOfCharacter(key.uChar.UnicodeChar)
                                   : keyStringOfPress(press);
            if (!typed) continue;
            for (int n = 0; n < count; ++n) keys.keyTyped(*typed);
        }
    }
}

}  // namespace rays
