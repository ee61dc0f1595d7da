#pragma once

#include <cstdint>

namespace rays {

// The PC keyboard's scan codes for the keys that give no character. An
// extended key string is the byte 0 followed by one of these, so the window's
// key map, the terminal's decoder and the presentation's speed keys all read
// them from here.
namespace scan {
inline constexpr std::uint8_t CtrlAt = 3;  // Ctrl+@ (NUL) on a PC keyboard
inline constexpr std::uint8_t ShiftTab = 15;
inline constexpr std::uint8_t F1 = 59;  // F1 to F10 are 59 to 68
inline constexpr std::uint8_t F10 = 68;
inline constexpr std::uint8_t Home = 71;
inline constexpr std::uint8_t Up = 72;
inline constexpr std::uint8_t PageUp = 73;
inline constexpr std::uint8_t Left = 75;          // the letter "K"
inline constexpr std::uint8_t KeypadCentre = 76;  // keypad 5 without NumLock
inline constexpr std::uint8_t Right = 77;         // the letter "M"
inline constexpr std::uint8_t End = 79;
inline constexpr std::uint8_t Down = 80;
inline constexpr std::uint8_t PageDown = 81;
inline constexpr std::uint8_t Insert = 82;
inline constexpr std::uint8_t Delete = 83;
inline constexpr std::uint8_t F11 = 133;
inline constexpr std::uint8_t F12 = 134;

// Every code above, for checks that a key string names a real key.
inline constexpr std::uint8_t All[] = {CtrlAt, ShiftTab, 59,           60,    61,  62,   63,
                                       64,     65,       66,           67,    F10, Home, Up,
                                       PageUp, Left,     KeypadCentre, Right, End, Down, PageDown,
                                       Insert, Delete,   F11,          F12};

// F1 to F10 are consecutive; F11 and F12 lie elsewhere.
constexpr std::uint8_t functionKey(int number) {
    return number <= 10 ? static_cast<std::uint8_t>(F1 + number - 1)
                        : static_cast<std::uint8_t>(number == 11 ? F11 : F12);
}
}  // namespace scan

}  // namespace rays
