/*
 * Checks how finished touches are turned into taps and swipes, and which keys those stand for. A
 * touch is judged by its distance, duration and number of fingers; a tap also by the time since
 * the tap before it, which TouchGestures remembers between calls. Touches must therefore be passed
 * to one object in the order they happened.
 */
#include "web/touch_gestures.h"
#include "key_string_printer.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace rays {

std::ostream& operator<<(std::ostream& out, TouchGesture gesture) {
    switch (gesture) {
        case TouchGesture::Tap: return out << "tap";
        case TouchGesture::SwipeLeft: return out << "swipe left";
        case TouchGesture::SwipeRight: return out << "swipe right";
    }
    // Reached by a value outside the enumerators, so printing a failure still gives some text.
    return out << "?";
}

namespace {

using Gesture = std::optional<TouchGesture>;
constexpr Gesture None = std::nullopt;
constexpr Gesture Tap = TouchGesture::Tap;
constexpr Gesture Left = TouchGesture::SwipeLeft;
constexpr Gesture Right = TouchGesture::SwipeRight;

// A touch moving dx, dy over durationMs, starting at startMs.
TouchTrack touch(double dx, double dy, double startMs, double durationMs, int fingers = 1) {
    return TouchTrack{dx, dy, startMs, startMs + durationMs, fingers};
}

struct OneTouch {
    const char* name;
    TouchTrack track;
    Gesture expected;
};

// The rows sit on both sides of the limits. A tap moves at most 10 px in a straight line (6 across
// and 8 down is 10) and lasts under 500 ms. A swipe covers at least 40 px across, at least twice
// its vertical distance, in at most 1000 ms; the sign of dx gives its direction.
TEST(TouchGestures, TellsOneTouchApart) {
    const OneTouch cases[] = {
        {"a tap", touch(0, 0, 0, 80), Tap},
        {"a tap that wanders 10 px", touch(6, 8, 0, 120), Tap},
        {"a tap held just short of a long press", touch(1, 1, 0, 499), Tap},
        {"a long press", touch(0, 0, 0, 500), None},
        {"a touch that wanders 11 px is no tap", touch(11, 0, 0, 80), None},
        {"a swipe left", touch(-120, 10, 0, 150), Left},
        {"a swipe right", touch(120, -10, 0, 150), Right},
        {"a short swipe, 40 px", touch(40, 0, 0, 100), Right},
        {"39 px is too short", touch(-39, 0, 0, 100), None},
        {"a diagonal, twice as far across as down", touch(-80, 40, 0, 200), Left},
        {"steeper than that", touch(-80, 41, 0, 200), None},
        {"a vertical swipe", touch(0, 200, 0, 150), None},
        {"a swipe within a second", touch(200, 0, 0, 1000), Right},
        {"a slow drag", touch(200, 0, 0, 1001), None},
        {"a pinch", touch(0, 0, 0, 80, 2), None},
        {"two fingers swiping", touch(200, 0, 0, 150, 2), None},
    };
    for (const OneTouch& c : cases) {
        // A new object for each row, or a tap could be swallowed as the second half of the one
        // before.
        TouchGestures gestures;
        EXPECT_EQ(gestures.touchEnded(c.track), c.expected) << c.name;
    }
}

struct TouchSequence {
    const char* name;
    std::vector<TouchTrack> tracks;
    std::vector<Gesture> expected;
};

// The gap runs from the end of one tap to the start of the next: 379 - 80 = 299 ms is swallowed,
// 300 counts. A swallowed tap starts the wait anew, so in the burst the tap at 500 is measured
// from 330, not from 80. Swipes and long presses start no wait.
TEST(TouchGestures, CountsADoubleTapOnce) {
    const TouchSequence cases[] = {
        {"a double tap", {touch(0, 0, 0, 80), touch(0, 0, 200, 80)}, {Tap, None}},
        {"the second tap 299 ms after the first ended",
         {touch(0, 0, 0, 80), touch(0, 0, 379, 80)},
         {Tap, None}},
        {"two taps 300 ms apart", {touch(0, 0, 0, 80), touch(0, 0, 380, 80)}, {Tap, Tap}},
        {"a burst of taps, each close behind the last",
         {touch(0, 0, 0, 80), touch(0, 0, 250, 80), touch(0, 0, 500, 80), touch(0, 0, 750, 80)},
         {Tap, None, None, None}},
        {"a tap after a burst has settled",
         {touch(0, 0, 0, 80), touch(0, 0, 250, 80), touch(0, 0, 700, 80)},
         {Tap, None, Tap}},
        {"swipes in quick succession each count",
         {touch(-100, 0, 0, 100), touch(-100, 0, 150, 100), touch(100, 0, 300, 100)},
         {Left, Left, Right}},
        {"a swipe does not make the next tap a double tap",
         {touch(100, 0, 0, 100), touch(0, 0, 150, 80)},
         {Right, Tap}},
        {"a long press is no first tap", {touch(0, 0, 0, 600), touch(0, 0, 700, 80)}, {None, Tap}},
    };
    for (const TouchSequence& c : cases) {
        TouchGestures gestures;
        std::vector<Gesture> got;
        for (const TouchTrack& track : c.tracks) got.push_back(gestures.touchEnded(track));
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// Gestures map to ordinary key strings, so code that handles keys needs no separate path for
// touch.
TEST(TouchGestures, GiveTheKeysOfTheSameWishes) {
    EXPECT_EQ(keyStringOf(TouchGesture::Tap), keys::Enter);
    EXPECT_EQ(keyStringOf(TouchGesture::SwipeLeft), keys::Left);
    EXPECT_EQ(keyStringOf(TouchGesture::SwipeRight), keys::Right);
}

}  // namespace
}  // namespace rays
