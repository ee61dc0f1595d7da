#pragma once

#include <memory>
#include <optional>

#include "record/file_output.h"
#include "record/frame_sink.h"
#include "record/gif_timing.h"

namespace rays {

// A recording as a GIF that loops for ever. Each frame is written once the
// next one is known (a GIF frame's delay comes before its pixels), and after
// each the file ends with the trailer, so the file is a whole GIF of the
// frames so far at any moment, after a crash or a full disk too.
class GifSink final : public FrameSink {
public:
    explicit GifSink(std::unique_ptr<FileOutput> file) : file_(std::move(file)) {}

    std::optional<std::string> add(const Page& page, Milliseconds start,
                                   Milliseconds duration) override;
    std::optional<std::string> finish() override;

private:
    std::optional<std::string> write(const Page& page, int hundredths);

    std::unique_ptr<FileOutput> file_;
    GifTiming timing_;
    Page pending_{};  // the newest frame, shown until the next
    bool hasPending_ = false;
    Milliseconds end_{0};
    std::uint64_t size_ = 0;  // the end of the last whole frame, where the trailer goes
};

}  // namespace rays
