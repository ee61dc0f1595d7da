#pragma once

#include <memory>
#include <optional>
#include <string>

#include "record/frame_sink.h"
#include "record/reference_slots.h"

struct AVFormatContext;
struct AVPacket;
struct AVStream;
struct AVIOContext;
struct aom_codec_ctx;
struct aom_image;

namespace rays {

// A recording as a video: WebM, Matroska or MP4, chosen by the file's name
// and written by FFmpeg's libavformat, of AV1 from libaom in its lossless
// mode on the RGB planes themselves, so every frame decodes to the page's
// exact colours. The frames keep the page's 320 x 200 pixels; the sample
// aspect (5 : 6, each pixel as tall as the 4:3 screen made it) gives players
// the 4:3 picture. Each frame is stamped with the moment it came on view, in
// milliseconds, so the video keeps the run's pace whatever the speed, and
// MP4 is written in fragments, so that a file cut short still plays up to its
// last fragment.
//
// libaom is driven directly rather than through libavcodec, which gives no
// say in the reference pictures: the sink picks them (ReferenceSlots), so a
// page the animation shows again costs a few dozen bytes.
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
    // Sets up the encoder and the stream it feeds; false with the reason.
    bool startEncoder(std::string& why);
    // Writes what the encoder has made so far into the file.
    std::optional<std::string> writePackets();
    std::optional<std::string> encoderFailure() const;
    std::optional<std::string> reason(int error) const;
    void close();
    static int writeOut(void* self, std::uint8_t* bytes, int size);
    static std::int64_t seekTo(void* self, std::int64_t offset, int whence);

    int fd_ = -1;
    std::string writeFailure_;  // the system's reason for a failed write
    AVFormatContext* format_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVStream* stream_ = nullptr;
    AVPacket* packet_ = nullptr;
    aom_codec_ctx* codec_ = nullptr;
    aom_image* image_ = nullptr;
    std::unique_ptr<ReferenceSlots> slots_ = std::make_unique<ReferenceSlots>();
    std::optional<Milliseconds> lastKey_;
    int speed_ = 0;  // the encoder's speed setting now
};

}  // namespace rays
