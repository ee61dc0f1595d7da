// The video module's side of record/video_module.h: the table over VideoSink.

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "record/video_module.h"
#include "record/video_sink.h"

// `page` turns the raw bytes given to add() into the type the sink takes; `failure` backs the
// pointers that told() returns.
struct RaysVideo {
    std::unique_ptr<rays::VideoSink> sink;
    rays::Page page{};
    std::string failure;  // the last reason handed out
};

namespace {

void copyReason(const std::string& reason, char* why, size_t whySize) {
    // With no room even for the NUL, `whySize - 1` would wrap round to a huge length.
    if (whySize == 0) return;
    const size_t length = std::min(reason.size(), whySize - 1);
    std::memcpy(why, reason.data(), length);
    why[length] = '\0';
}

// The text stays valid until a later failure replaces it or the video is closed.
const char* told(RaysVideo& video, std::optional<std::string> failure) {
    if (!failure) return nullptr;
    video.failure = std::move(*failure);
    return video.failure.c_str();
}

// No exception may cross into the program, which knows only C here; the
// one these can throw is running out of memory.
RaysVideo* open(int fd, const char* path, char* why, size_t whySize) {
    try {
        std::string reason;
        auto sink = rays::VideoSink::open(fd, path, reason);
        if (!sink) {
            copyReason(reason, why, whySize);
            return nullptr;
        }
        // Should this allocation throw, `sink` still owns the open video and releases it.
        auto* video = new RaysVideo;
        video->sink = std::move(sink);
        return video;
    } catch (const std::bad_alloc&) {
        copyReason("out of memory", why, whySize);
        return nullptr;
    }
}

const char* add(RaysVideo* video, const uint8_t* colours, int64_t startMs, int64_t durationMs) {
    try {
        std::memcpy(video->page.data(), colours, video->page.size());
        return told(*video, video->sink->add(video->page, rays::FrameSink::Milliseconds(startMs),
                                             rays::FrameSink::Milliseconds(durationMs)));
    } catch (const std::bad_alloc&) {
        // A literal needs no memory and outlives the video, unlike a string kept in it.
        return "out of memory";
    }
}

const char* finish(RaysVideo* video) {
    try {
        return told(*video, video->sink->finish());
    } catch (const std::bad_alloc&) {
        return "out of memory";
    }
}

// Deleting the sink closes the descriptor only if finish() has not already done so.
void close(RaysVideo* video) { delete video; }

// The initialisers are positional, so their order must follow the fields of RaysVideoModule.
constexpr RaysVideoModule Module{RAYS_VIDEO_BUILD, open, add, finish, close};

}  // namespace

// C linkage keeps the name unmangled, so that dlsym() finds it as RAYS_VIDEO_ENTRY spells it.
extern "C" __attribute__((visibility("default"))) const RaysVideoModule* rays_video_module(void) {
    return &Module;
}
