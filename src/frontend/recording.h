#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "seam/page.h"

namespace rays {

// A recording of what the picture shows: every page a present put on view,
// with the moment it did, from the first present handed to it to stop(). It
// must take presents without holding the program up (the encoding happens
// elsewhere), and a file that cannot be written ends nothing but itself.
class Recording {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~Recording() = default;

    // `page` is on view from `when`; the reference is good only for the call.
    virtual void presented(const Page& page, Clock::time_point when) = 0;
    // The last page stays on view until `end`, and the recording ends there.
    // Returns at once: what is left to encode is encoded meanwhile.
    virtual void stop(Clock::time_point end) = 0;
    // Waits until the file is finished and closed; the reason it could not
    // be written in full, if it could not.
    virtual std::optional<std::string> finish() = 0;
};

}  // namespace rays
