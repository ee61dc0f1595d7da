#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "frontend/recording.h"

namespace rays {

// The kinds of file a recording can be, told by the file's name.
enum class RecordingFormat {
    AnimatedPng,  // .png, .apng
    Gif,          // .gif
    Video,        // .webm, .mkv, .mp4 (where the build made the video module)
};

// The format a name ends in (case aside); empty for none of them.
std::optional<RecordingFormat> recordingFormatOf(std::string_view path);
// False for video in a build without FFmpeg's libraries, and so no video module.
bool recordingFormatBuilt(RecordingFormat format);
// The endings this build records, for messages: ".png, .apng, .gif, ...".
std::string recordingEndings();

// A recording into `fd`, a file just opened for writing (and closed by the
// recording) whose name `path` says its format.
std::unique_ptr<Recording> recordInto(int fd, std::string path);

}  // namespace rays
