#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "png/png_writer.h"
#include "record/frame_sink.h"

namespace rays {

// A recording as an animated PNG that loops for ever: the pages' own colour
// numbers (an indexed image of the palette), pHYs 6 : 5, each frame's delay
// in whole milliseconds. The writer leaves a whole APNG of the frames so far
// after every frame, a full disk too.
class ApngSink final : public FrameSink {
public:
    // Takes `fd` (closing it in any case); null with the reason in `why`.
    static std::unique_ptr<ApngSink> open(int fd, std::string& why);
    ~ApngSink() override;

    std::optional<std::string> add(const Page& page, Milliseconds start,
                                   Milliseconds duration) override;
    std::optional<std::string> finish() override;

private:
    explicit ApngSink(std::FILE* file);

    std::FILE* file_;
    AnimatedPngWriter writer_;
};

}  // namespace rays
