#pragma once

#include <optional>

#include "seam/key_string.h"

namespace rays {

// What a touch on the picture asks for. A tap is Enter, a swipe an arrow: the keys a keyboard
// gives for the same wishes, so the program meets a touch exactly as it meets the key.
enum class TouchGesture { Tap, SwipeLeft, SwipeRight };

KeyString keyStringOf(TouchGesture gesture);

// One touch, from the first finger meeting the screen to the last leaving it: where the first
// finger moved (in CSS pixels, the page's own lengths whatever the screen's density) and when,
// in milliseconds of the page's clock.
struct TouchTrack {
    double dx = 0;
    double dy = 0;
    double startMs = 0;
    double endMs = 0;
    int fingers = 1;  // the most fingers on the screen at once
};

// Tells the gestures apart, and drops what is none of them: a long press, a slow or a
// vertical drag, a pinch. A second tap close behind a tap is the rest of a double tap and
// asks for nothing more, so a double tap is one Enter: it ends the animation, and does not
// run the demo again straight after.
class TouchGestures {
public:
    // The gesture of a touch that has just ended, or none.
    std::optional<TouchGesture> touchEnded(const TouchTrack& track);

private:
    std::optional<double> lastTapEndMs_;
};

}  // namespace rays
