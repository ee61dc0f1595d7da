#include "icon/figure_pictures.h"

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/presentation.h"
#include "app/start_up.h"
#include "picture/picture_fit.h"
#include "picture/picture_scaler.h"
#include "runtime/run_time_error.h"
#include "scripted/scripted_platform.h"

namespace rays {

namespace {
// The presentation shows pages 1 to 6 in turn; one round of them is the whole animation.
constexpr int FramesPerRound = 6;
// Two key reads in every frame: the speed keys and Esc, then Enter.
constexpr int PollsPerFrame = 2;

// The icon shows a quarter of the page's width around the meeting point.
constexpr int IconColumns = ScreenWidth / 4;
}  // namespace

ShownFigure showFigure() {
    ScriptedPlatform platform;
    auto demo = std::make_unique<Demo>(platform);
    try {
        startUp(*demo);
        drawFigureSet(*demo);
        const std::size_t drawingPolls = platform.polls.size();
        platform.recordShownPages = true;
        platform.script.assign(FramesPerRound * PollsPerFrame, KeyString{});
        platform.afterScript = ScriptedPlatform::AfterScript::EndProgram;
        try {
            runPresentation(*demo);
        } catch (const ProgramEnd&) {}

        // The next frame's page is shown before its first read ends the run: the round
        // closes only if that is the first frame's page again, so the pictures may loop.
        const auto& hashes = platform.shownPageHashes;
        if (hashes.size() != FramesPerRound + 1 || hashes.back() != hashes.front())
            throw std::runtime_error("the presentation does not show a round of " +
                                     std::to_string(FramesPerRound) + " pages");
        ShownFigure shown;
        for (std::size_t i = 0; i < FramesPerRound; ++i) {
            const std::uint64_t hash = hashes[i];
            int found = 0;
            for (int number = 1; number <= FramesPerRound && found == 0; ++number)
                if (ScriptedPlatform::hashPage(demo->display.page(number)) == hash) found = number;
            if (found == 0)
                throw std::runtime_error("the presentation showed a page it never drew");
            shown.frames.push_back(demo->display.page(found));
        }
        // A frame's countdown lies between its two reads.
        for (int frame = 0; frame < FramesPerRound; ++frame) {
            const auto& first = platform.polls[drawingPolls + PollsPerFrame * frame];
            const auto& second = platform.polls[drawingPolls + PollsPerFrame * frame + 1];
            const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(
                CountdownStep * static_cast<long long>(second.stepsBefore - first.stepsBefore));
            if (frame > 0 && delay != shown.frameDelay)
                throw std::runtime_error("the frames of one round differ in length");
            shown.frameDelay = delay;
        }
        return shown;
    } catch (const RunTimeError& error) {
        throw std::runtime_error(formatErrorReport(error));
    }
}

Picture windowPicture(const Page& page, int width, int height) {
    std::array<std::uint32_t, 16> palette{};
    for (int colour = 0; colour < 16; ++colour) {
        const Rgb c = paletteColour(colour);
        palette[static_cast<std::size_t>(colour)] =
            (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
    }
    PictureScaler scaler(palette);
    scaler.fit(fitPicture(width, height));
    std::vector<std::uint32_t> surface(static_cast<std::size_t>(width) * height, 0);
    scaler.draw(page, surface.data(), width * static_cast<int>(sizeof(std::uint32_t)));

    Picture picture{width, height, {}};
    picture.pixels.reserve(surface.size());
    for (std::uint32_t pixel : surface)
        picture.pixels.push_back({static_cast<std::uint8_t>(pixel >> 16),
                                  static_cast<std::uint8_t>(pixel >> 8),
                                  static_cast<std::uint8_t>(pixel)});
    return picture;
}

Picture iconPicture(const Page& page, int size) {
    if (size < 1) throw std::invalid_argument("an icon of no pixels");
    // Drawn by the window's scaler at `oversample` times the icon's scale, at least twice the
    // page's size so that every page pixel is a block there and none is skipped, then every
    // oversample x oversample square averaged: points stay, dimmer, at any icon size.
    const int oversample = (2 * IconColumns + size - 1) / size;
    const int crop = size * oversample;
    const int width = crop * ScreenWidth / IconColumns;
    const int height = width * 3 / 4;
    const Picture whole = windowPicture(page, width, height);
    const int left = (width - crop) / 2, top = (height - crop) / 2;

    Picture icon{size, size, std::vector<Rgb>(static_cast<std::size_t>(size) * size)};
    const int area = oversample * oversample;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int r = 0, g = 0, b = 0;
            for (int dy = 0; dy < oversample; ++dy)
                for (int dx = 0; dx < oversample; ++dx) {
                    const Rgb& c = whole.at(left + x * oversample + dx, top + y * oversample + dy);
                    r += c.r;
                    g += c.g;
                    b += c.b;
                }
            icon.at(x, y) = {static_cast<std::uint8_t>((r + area / 2) / area),
                             static_cast<std::uint8_t>((g + area / 2) / area),
                             static_cast<std::uint8_t>((b + area / 2) / area)};
        }
    return icon;
}

}  // namespace rays
