// baseline-presenter: the six animation pages shown the cheapest way, as the
// yardstick for what the program's presenting costs (scripts/measure-pacing.py
// runs the two side by side).
//
//   baseline-presenter window|terminal|braille|sixel|kitty PERIOD_US
//
// The pages come from the core, drawn once on the scripted platform. Then,
// every PERIOD_US on absolute deadlines, the next page goes to the screen:
// - window: an SDL2 window of the program's opening size, its X11 surface
//   filled by a nearest-neighbour lookup, one present per period, none while
//   the window is hidden;
// - terminal: the braille picture on standard output, rendered and encoded
//   afresh each period, one write per period;
// - braille, sixel, kitty: the bytes of each page's frame made before the
//   first period by the program's own frame sources (for kitty, the six
//   frames sent once first), then only written, one frame per period: a
//   writer of pre-made bytes, the least a refresh can cost.
// It runs until a signal ends it.

#include <SDL.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/start_up.h"
#include "picture/picture_fit.h"
#include "scripted/scripted_platform.h"
#include "terminal/braille_frames.h"
#include "terminal/braille_picture.h"
#include "terminal/pixel_frames.h"
#include "terminal/terminal_frame_writer.h"

namespace {

using rays::Page;

std::vector<Page> animationPages() {
    rays::ScriptedPlatform platform;
    auto demo = std::make_unique<rays::Demo>(platform);
    rays::startUp(*demo);
    rays::drawFigureSet(*demo);
    std::vector<Page> pages;
    for (int number = 1; number <= 6; ++number) pages.push_back(demo->display.page(number));
    return pages;
}

void sleepUntil(const timespec& deadline) {
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {}
}

void advance(timespec& deadline, long periodNs) {
    deadline.tv_nsec += periodNs % 1000000000L;
    deadline.tv_sec += periodNs / 1000000000L + deadline.tv_nsec / 1000000000L;
    deadline.tv_nsec %= 1000000000L;
}

int runWindow(const std::vector<Page>& pages, long periodNs) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "baseline-presenter: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    const rays::WindowSize size = rays::openingWindowSize(usable.w, usable.h);
    SDL_Window* window = SDL_CreateWindow("baseline", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, size.width, size.height, 0);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface || surface->format->BytesPerPixel != 4) {
        std::fprintf(stderr, "baseline-presenter: no 32-bit window surface\n");
        return 1;
    }
    const rays::PictureRect rect = rays::fitPicture(surface->w, surface->h);
    std::vector<int> columnOf(static_cast<std::size_t>(rect.width));
    for (int x = 0; x < rect.width; ++x)
        columnOf[static_cast<std::size_t>(x)] = x * 320 / rect.width;
    std::uint32_t palette[16];
    for (int c = 0; c < 16; ++c) {
        const rays::Rgb rgb = rays::paletteColour(c);
        palette[c] = SDL_MapRGB(surface->format, rgb.r, rgb.g, rgb.b);
    }
    SDL_FillRect(surface, nullptr, 0);

    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    for (std::size_t frame = 0;; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT) return 0;
        if (!(SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED))) {
            const Page& page = pages[frame % pages.size()];
            auto* base = static_cast<std::uint8_t*>(surface->pixels);
            for (int y = 0; y < rect.height; ++y) {
                const std::uint8_t* source =
                    &page[static_cast<std::size_t>(y * 200 / rect.height * 320)];
                auto* row = reinterpret_cast<std::uint32_t*>(
                                base + static_cast<std::ptrdiff_t>(rect.y + y) * surface->pitch) +
                            rect.x;
                for (int x = 0; x < rect.width; ++x)
                    row[x] = palette[source[columnOf[static_cast<std::size_t>(x)]] & 15];
            }
            SDL_UpdateWindowSurface(window);
        }
        advance(deadline, periodNs);
        sleepUntil(deadline);
    }
}

int runTerminal(const std::vector<Page>& pages, long periodNs) {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) ws = {24, 80, 0, 0};
    const rays::TerminalSize size{ws.ws_col, ws.ws_row};
    rays::CellGrid grid;
    rays::BrailleFrameWriter writer;
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    for (std::size_t frame = 0;; ++frame) {
        rays::renderBraillePicture(pages[frame % pages.size()], size, grid);
        const std::string_view bytes = writer.nextFrame(grid);
        for (std::string_view left = bytes; !left.empty();) {
            const ssize_t written = ::write(STDOUT_FILENO, left.data(), left.size());
            if (written <= 0) return 0;
            left.remove_prefix(static_cast<std::size_t>(written));
        }
        advance(deadline, periodNs);
        sleepUntil(deadline);
    }
}

bool writeWhole(std::string_view bytes) {
    for (std::string_view left = bytes; !left.empty();) {
        const ssize_t written = ::write(STDOUT_FILENO, left.data(), left.size());
        if (written <= 0) return false;
        left.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The frames of one round of the animation, made by `source` before any is
// written; `first` is what goes out once before them.
int runPremade(const std::vector<Page>& pages, long periodNs, std::string_view how) {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) ws = {24, 80, 0, 0};
    const rays::TerminalSize size{ws.ws_col, ws.ws_row};
    std::string first;
    std::vector<std::string> frames;
    if (how == "braille") {
        rays::BrailleFrames source;
        source.setTerminalSize(size);
        for (std::size_t round = 0; round < 2; ++round)
            for (const Page& page : pages) {
                source.show(page);
                const std::string frame(source.nextFrame());
                if (round == 0) first += frame;
                if (round == 1) frames.push_back(frame);
            }
    } else {
        const auto place =
            rays::placePixelPicture(size, {ws.ws_xpixel, ws.ws_ypixel}, std::nullopt);
        if (!place) {
            std::fprintf(stderr, "baseline-presenter: the terminal tells no pixels\n");
            return 1;
        }
        rays::SixelFrames sixel;
        rays::KittyFrames kitty;
        rays::PixelFrames& source = how == "sixel" ? static_cast<rays::PixelFrames&>(sixel) : kitty;
        source.place(*place);
        for (std::size_t round = 0; round < 2; ++round)
            for (const Page& page : pages) {
                source.show(page);
                const std::string frame(source.nextFrame());
                if (round == 0) first += frame;
                if (round == 1) frames.push_back(frame);
            }
    }
    if (!writeWhole(first)) return 0;
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    for (std::size_t frame = 0;; ++frame) {
        if (!writeWhole(frames[frame % frames.size()])) return 0;
        advance(deadline, periodNs);
        sleepUntil(deadline);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const long periodUs = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
    if (periodUs <= 0) {
        std::fprintf(stderr,
                     "usage: baseline-presenter window|terminal|braille|sixel|kitty PERIOD_US\n");
        return 2;
    }
    const std::vector<Page> pages = animationPages();
    const std::string_view where = argv[1];
    if (where == "window") return runWindow(pages, periodUs * 1000);
    if (where == "terminal") return runTerminal(pages, periodUs * 1000);
    if (where == "braille" || where == "sixel" || where == "kitty")
        return runPremade(pages, periodUs * 1000, where);
    std::fprintf(stderr,
                 "baseline-presenter: where? window, terminal, braille, sixel or kitty, not %s\n",
                 argv[1]);
    return 2;
}
