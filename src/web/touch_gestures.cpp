#include "web/touch_gestures.h"

#include <cmath>

namespace rays {

namespace {

// A finger that rests is never quite still: within this many CSS pixels it has not moved.
constexpr double TapSlop = 10;
// Held this long, a touch is a long press, which the phone may take for itself (a menu);
// the demo leaves it alone.
constexpr double LongPressMs = 500;
// A swipe goes at least this far across, at least twice as far across as up or down, and
// is over within a second; a slower drag is someone making up their mind.
constexpr double SwipeDistance = 40;
constexpr double SwipeLongestMs = 1000;
// A tap that starts this soon after the last one ended belongs to it (a double tap).
constexpr double DoubleTapMs = 300;

}  // namespace

KeyString keyStringOf(TouchGesture gesture) {
    switch (gesture) {
        case TouchGesture::Tap: return keys::Enter;
        case TouchGesture::SwipeLeft: return keys::Left;
        case TouchGesture::SwipeRight: return keys::Right;
    }
    return {};
}

std::optional<TouchGesture> TouchGestures::touchEnded(const TouchTrack& track) {
    if (track.fingers != 1) return std::nullopt;
    const double duration = track.endMs - track.startMs;
    const double across = std::abs(track.dx);
    const double upOrDown = std::abs(track.dy);

    if (std::hypot(track.dx, track.dy) <= TapSlop) {
        if (duration >= LongPressMs) return std::nullopt;
        const bool secondOfDouble = lastTapEndMs_ && track.startMs - *lastTapEndMs_ < DoubleTapMs;
        // Kept as the latest tap either way, so that a burst of taps counts once.
        lastTapEndMs_ = track.endMs;
        if (secondOfDouble) return std::nullopt;
        return TouchGesture::Tap;
    }
    if (across >= SwipeDistance && across >= 2 * upOrDown && duration <= SwipeLongestMs)
        return track.dx < 0 ? TouchGesture::SwipeLeft : TouchGesture::SwipeRight;
    return std::nullopt;
}

}  // namespace rays
