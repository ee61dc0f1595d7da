#pragma once

// What the program and the video module (rays-video.so) say to each other.
// The module holds the video sink and the FFmpeg and libaom libraries it
// needs, which take some 100 more libraries and a few tens of milliseconds
// to load: the program loads it only when a video recording starts, so a
// run that records none never pays for them.
//
// The module has one entry point, rays_video_module(), which gives this
// table. Its first field is the build the module is of, and the only field
// read before it is checked: a module of another build, whose table may be
// laid out otherwise, is refused before any of its functions is called.

#include <stddef.h>
#include <stdint.h>

extern "C" {

// A video being written.
struct RaysVideo;

struct RaysVideoModule {
    // RAYS_VIDEO_BUILD of the build that made the module: the program's
    // version and a digest of this header.
    const char* build;
    // A video of the kind `path`'s name tells, written into `fd`, which it
    // takes and closes in any case. Null when it cannot be started, with the
    // reason in `why` (cut to `whySize` bytes, its terminating NUL among them).
    RaysVideo* (*open)(int fd, const char* path, char* why, size_t whySize);
    // A page (320 x 200 colour numbers, as seam/page.h lays them out) on
    // view from `startMs`, counted from the video's start, for `durationMs`.
    // Null, or the reason it could not be written, kept until the next call.
    const char* (*add)(RaysVideo* video, const uint8_t* colours, int64_t startMs,
                       int64_t durationMs);
    // The end of the file, written and closed; null or the reason.
    const char* (*finish)(RaysVideo* video);
    // Releases the video, finished or not.
    void (*close)(RaysVideo* video);
};

// The entry point's name, for dlsym().
#define RAYS_VIDEO_ENTRY "rays_video_module"
const RaysVideoModule* rays_video_module(void);
}
