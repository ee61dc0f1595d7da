#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "record/frame_sink.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct AVIOContext;

namespace rays {

// A recording as a video through FFmpeg's libraries: WebM, Matroska or MP4,
// chosen by the file's name, of VP9 in its lossless mode on the RGB planes
// themselves, so every frame decodes to the page's exact colours. The frames
// keep the page's 320 x 200 pixels; the sample aspect (5 : 6, each pixel as
// tall as the 4:3 screen made it) gives players the 4:3 picture. Each frame
// is stamped with the moment it came on view, in milliseconds, so the video
// keeps the run's pace whatever the speed, and MP4 is written in fragments,
// so that a file cut short still plays up to its last fragment.
class VideoSink final : public FrameSink {
public:
    // Takes `fd` (closing it in any case); null with the reason in `why`.
    static std::unique_ptr<VideoSink> open(int fd, const std::string& path, std::string& why);
    ~VideoSink() override;

    std::optional<std::string> add(const Page& page, Milliseconds start,
                                   Milliseconds duration) override;
    std::optional<std::string> finish() override;

private:
    VideoSink() = default;
    std::optional<std::string> encode(const AVFrame* frame);
    std::optional<std::string> reason(int error) const;
    void close();
    static int writeOut(void* self, std::uint8_t* bytes, int size);
    static std::int64_t seekTo(void* self, std::int64_t offset, int whence);

    int fd_ = -1;
    std::string writeFailure_;  // the system's reason for a failed write
    AVFormatContext* format_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::deque<std::int64_t> durations_;  // of the frames sent, for their packets
    bool headerWritten_ = false;
};

}  // namespace rays
