#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace rays {

// When the frames of a GIF are shown. A GIF counts each frame's delay in
// hundredths of a second, so the moments the pages came on view are rounded
// to hundredths where they fall, not each delay by itself: the rounding never
// adds up, and 23 ms frames become 2, 2, 3, 2, 2, ... hundredths.
//
// Browsers show a delay under 2 hundredths as 10, slowing the fastest speeds
// five times over; a frame that would end up shorter than that is left out,
// and the page before it stays on view in its time, so the recording keeps
// the run's pace with fewer frames.
class GifTiming {
public:
    using Milliseconds = std::chrono::milliseconds;

    static constexpr int ShortestDelay = 2;  // hundredths

    // A page came on view `start` after the recording began. True when it
    // becomes a frame; it is then the frame whose delay is not known yet,
    // and `finished` is the delay of the one before it, when there was one.
    bool shown(Milliseconds start, std::optional<int>& finished);
    // The recording ended `end` after it began: the last frame's delay, never
    // shorter than browsers honour.
    int ended(Milliseconds end) const;

    // A moment in hundredths of a second, halves up.
    static std::int64_t hundredths(Milliseconds moment) { return (moment.count() + 5) / 10; }

private:
    std::optional<std::int64_t> current_;  // the newest frame's start, in hundredths
};

}  // namespace rays
