#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "seam/page.h"

namespace rays {

// Where a recording's frames are written: one file of one format. Frames come
// in order, each a page on view from `start` (counted from the recording's
// first present, in whole milliseconds) for `duration`, never two alike in a
// row. A failure is reported once with the system's reason; the file is then
// left as whole as the format allows, and nothing more is added.
class FrameSink {
public:
    using Milliseconds = std::chrono::milliseconds;

    virtual ~FrameSink() = default;

    virtual std::optional<std::string> add(const Page& page, Milliseconds start,
                                           Milliseconds duration) = 0;
    // After the last frame: the end of the file, flushed to the disk.
    virtual std::optional<std::string> finish() = 0;
};

}  // namespace rays
