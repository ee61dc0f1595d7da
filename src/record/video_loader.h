#pragma once

#include <memory>
#include <string>

#include "record/frame_sink.h"

namespace rays {

// A recording as a video (record/video_sink.h), written by the video module,
// which is loaded the first time one starts and kept from then on. Takes
// `fd` (closing it in any case); null with the reason in `why` when the video
// cannot be started, the module missing or of another build among them.
std::unique_ptr<FrameSink> openVideo(int fd, const std::string& path, std::string& why);

}  // namespace rays
