// rays-snapshot: draws the figure set exactly as the program does, with no key
// pending, and writes the eight pages as they stand when the drawing ends
// (before the animation's first copy) as page0.png ... page7.png.
//
//   rays-snapshot [--enter-after N] DIR
//
// --enter-after N has the poll after bar N (bars counted across the rays from
// 1) read Enter, so the drawing ends there.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "app/start_up.h"
#include "png/png_pages.h"
#include "runtime/run_time_error.h"
#include "scripted/scripted_platform.h"

namespace {
int usage() {
    std::fprintf(stderr, "usage: rays-snapshot [--enter-after N] DIR\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    using namespace rays;
    long enterAfter = 0;
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--enter-after" && i + 1 < argc) {
            char* end = nullptr;
            enterAfter = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || enterAfter < 1) return usage();
        } else if (!arg.empty() && arg[0] != '-' && dir.empty()) {
            dir = arg;
        } else {
            return usage();
        }
    }
    if (dir.empty()) return usage();

    ScriptedPlatform platform;
    // The renderer polls once after every bar, so poll N follows bar N.
    if (enterAfter > 0) {
        platform.script.assign(static_cast<std::size_t>(enterAfter - 1), KeyString{});
        platform.script.push_back(keys::Enter);
    }
    auto demo = std::make_unique<Demo>(platform);
    try {
        startUp(*demo);
        drawFigureSet(*demo);
    } catch (const RunTimeError& error) {
        std::fprintf(stderr, "rays-snapshot: %s", formatErrorReport(error).c_str());
        return 1;
    }
    for (int number = 0; number <= PagedDisplay::highestPage; ++number) {
        const std::string path = dir + "/page" + std::to_string(number) + ".png";
        if (auto problem = writePagePng(demo->display.page(number), path)) {
            std::fprintf(stderr, "rays-snapshot: %s\n", problem->c_str());
            return 1;
        }
    }
    std::printf("%zu bars drawn; pages written to %s\n", platform.polls.size(), dir.c_str());
    return 0;
}
