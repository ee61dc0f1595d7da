/*
 * Picks a recording's format from the ending of its file name and starts a Recorder to write it.
 * One table of endings serves both the lookup and the list for messages, which leaves out what the
 * build lacks. The sink is made later, on the recording's thread, by a function that carries the
 * descriptor until then.
 */
#include "record/recording_file.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "record/apng_sink.h"
#include "record/file_output.h"
#include "record/gif_sink.h"
#include "record/recorder.h"
#if RAYS_VIDEO
#include "record/video_loader.h"
#endif

namespace rays {

namespace {
struct Ending {
    std::string_view text;
    RecordingFormat format;
};
constexpr Ending Endings[] = {
    {".png", RecordingFormat::AnimatedPng}, {".apng", RecordingFormat::AnimatedPng},
    {".gif", RecordingFormat::Gif},         {".webm", RecordingFormat::Video},
    {".mkv", RecordingFormat::Video},       {".mp4", RecordingFormat::Video},
};

// `ending` must be in lower case, since only the text's characters are lowered: "A.PNG" matches
// ".png".
bool endsWith(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) return false;
    return std::equal(
        ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
        [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}
}  // namespace

std::optional<RecordingFormat> recordingFormatOf(std::string_view path) {
    // The table's order does not matter here: "a.apng" fails ".png", its fourth character from the
    // end being "a", not a dot.
    for (const Ending& ending : Endings)
        if (endsWith(path, ending.text)) return ending.format;
    return std::nullopt;
}

bool recordingFormatBuilt(RecordingFormat format) {
    return format != RecordingFormat::Video || RAYS_VIDEO;
}

std::string recordingEndings() {
    std::string text;
    for (const Ending& ending : Endings) {
        if (!recordingFormatBuilt(ending.format)) continue;
        if (!text.empty()) text += ", ";
        text += ending.text;
    }
    return text;
}

std::unique_ptr<Recording> recordInto(int fd, std::string path) {
    const auto format = recordingFormatOf(path);
    auto makeSink = [fd, path, format](std::string& why) -> std::unique_ptr<FrameSink> {
        // A name with no known ending is recorded as an animated PNG.
        switch (format.value_or(RecordingFormat::AnimatedPng)) {
            case RecordingFormat::Gif:
                return std::make_unique<GifSink>(std::make_unique<FileOutput>(fd, path));
            case RecordingFormat::Video:
#if RAYS_VIDEO
                return openVideo(fd, path, why);
#else
                // No sink has taken `fd` on this path, so it is closed below.
                break;
#endif
            case RecordingFormat::AnimatedPng: return ApngSink::open(fd, why);
        }
        ::close(fd);
        why = "this build cannot record such a file";
        return nullptr;
    };
    return std::make_unique<Recorder>(std::move(path), std::move(makeSink));
}

}  // namespace rays
