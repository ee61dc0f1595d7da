/*
 * Works out GIF delays as differences between rounded start times, keeping only the newest
 * accepted start.
 */
#include "record/gif_timing.h"

#include <algorithm>

namespace rays {

bool GifTiming::shown(Milliseconds start, std::optional<int>& finished) {
    finished.reset();
    const std::int64_t at = hundredths(start);
    if (current_) {
        const std::int64_t delay = at - *current_;
        // current_ stays as it was: after a start at 0 ms, 14 ms is refused and 25 ms gives 3.
        if (delay < ShortestDelay) return false;
        finished = static_cast<int>(delay);
    }
    current_ = at;
    return true;
}

int GifTiming::ended(Milliseconds end) const {
    const std::int64_t delay = current_ ? hundredths(end) - *current_ : 0;
    return static_cast<int>(std::max<std::int64_t>(delay, ShortestDelay));
}

}  // namespace rays
