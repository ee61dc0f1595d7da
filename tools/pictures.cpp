// rays-pictures: the pictures of the program made from what the core draws, never by hand.
//
//   rays-pictures still FILE.png        the first frame of the animation, as a 960 x 720
//                                       window shows it
//   rays-pictures animation FILE.png    one round of the animation at the start speed, as an
//                                       animated PNG of the same size
//   rays-pictures social FILE.png       the still on black at the 1.91:1 of a link preview
//                                       (the web page's Open Graph image), 1376 x 720
//   rays-pictures icon SIZE FILE.png    a square icon of the rays' meeting point
//   rays-pictures screenshot SHOT.ppm FILE.png
//                                       a screenshot of the program taken elsewhere (the
//                                       terminal's, the web page's), from a binary PPM
//
// The output is the same byte for byte on every run.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "icon/figure_pictures.h"
#include "png/png_writer.h"

namespace {

using namespace rays;

// The README's pictures are what the window opens with on a 1280 x 1024 or a 1920 x 1080
// desktop: three times the page across, 3.6 times down.
constexpr int ReadmeWidth = 960, ReadmeHeight = 720;
// Link previews crop other shapes to 1.91:1; at this size the still keeps its 3 x 3.6 device
// pixels a page pixel, with black each side.
constexpr int SocialWidth = 1376, SocialHeight = 720;

int usage() {
    std::fprintf(stderr,
                 "usage: rays-pictures still FILE.png\n"
                 "       rays-pictures animation FILE.png\n"
                 "       rays-pictures social FILE.png\n"
                 "       rays-pictures icon SIZE FILE.png\n"
                 "       rays-pictures screenshot SHOT.ppm FILE.png\n");
    return 2;
}

// A binary PPM (P6) of 8-bit samples, as ImageMagick and the test harnesses write them.
std::optional<Picture> readPpm(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    file >> magic >> width >> height >> maxValue;
    if (!file || magic != "P6" || width < 1 || height < 1 || width > 8192 || height > 8192 ||
        maxValue != 255)
        return std::nullopt;
    file.get();  // the one white-space character before the samples
    const std::string samples{std::istreambuf_iterator<char>(file), {}};
    if (samples.size() != static_cast<std::size_t>(width) * height * 3) return std::nullopt;
    Picture picture{width, height, {}};
    picture.pixels.reserve(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < samples.size(); i += 3)
        picture.pixels.push_back({static_cast<std::uint8_t>(samples[i]),
                                  static_cast<std::uint8_t>(samples[i + 1]),
                                  static_cast<std::uint8_t>(samples[i + 2])});
    return picture;
}

bool parseSize(const char* text, int& size) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 1 || value > 1024) return false;
    size = static_cast<int>(value);
    return true;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "rays-pictures: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string_view mode = argv[1];
    int size = 0;
    const bool sized = mode == "icon";
    if (sized && (argc != 4 || !parseSize(argv[2], size))) return usage();
    if (mode == "screenshot") {
        if (argc != 4) return usage();
        const auto shot = readPpm(argv[2]);
        if (!shot) return fail(std::string(argv[2]) + " is not a binary PPM of 8-bit samples");
        if (auto problem = writeFileBytes(argv[3], encodePng(*shot))) return fail(*problem);
        return 0;
    }
    if (!sized && argc != 3) return usage();
    const std::string path = argv[argc - 1];

    try {
        const ShownFigure shown = showFigure();
        if (mode == "still") {
            const Picture still = windowPicture(shown.frames.front(), ReadmeWidth, ReadmeHeight);
            if (auto problem = writeFileBytes(path, encodePng(still))) return fail(*problem);
        } else if (mode == "social") {
            const Picture card = windowPicture(shown.frames.front(), SocialWidth, SocialHeight);
            if (auto problem = writeFileBytes(path, encodePng(card))) return fail(*problem);
        } else if (mode == "animation") {
            std::vector<Picture> frames;
            for (const Page& page : shown.frames)
                frames.push_back(windowPicture(page, ReadmeWidth, ReadmeHeight));
            const auto bytes =
                encodeAnimatedPng(frames, FrameDelay::fromMilliseconds(shown.frameDelay));
            if (auto problem = writeFileBytes(path, bytes)) return fail(*problem);
        } else if (mode == "icon") {
            const auto bytes = encodePng(iconPicture(shown.frames.front(), size));
            if (auto problem = writeFileBytes(path, bytes)) return fail(*problem);
        } else {
            return usage();
        }
    } catch (const std::exception& error) {
        return fail(error.what());
    }
    return 0;
}
