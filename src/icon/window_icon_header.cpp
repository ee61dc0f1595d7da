// rays-window-icon: writes the window's icon as a C++ header, made from the pages the core
// draws, so that the window carries the picture the desktop's launcher shows.
//
//   rays-window-icon SIZE FILE.h
//
// The output is the same byte for byte on every run.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <initializer_list>
#include <string>

#include "icon/figure_pictures.h"

namespace {

using namespace rays;

std::string iconHeader(const Picture& icon) {
    const int size = icon.width;
    std::string text =
        "// Made by rays-window-icon from the pages the core draws; rebuilt with the program.\n"
        "#pragma once\n\n#include <array>\n#include <cstdint>\n\nnamespace rays {\n\n"
        "// The window's icon, the meeting point of the rays: WindowIconSize x WindowIconSize\n"
        "// pixels row by row from the top left, four bytes each: red, green, blue, alpha\n"
        "// (SDL_PIXELFORMAT_RGBA32), every pixel opaque.\n";
    text += "inline constexpr int WindowIconSize = ";
    text += std::to_string(size);
    text += ";\n";
    text +=
        "inline constexpr std::array<std::uint8_t, WindowIconSize * WindowIconSize * 4> "
        "WindowIconRgba = {\n";
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const Rgb& c = icon.at(x, y);
            if (x % 4 == 0) text += "   ";
            for (const std::uint8_t channel : {c.r, c.g, c.b}) {
                text += ' ';
                text += std::to_string(channel);
                text += ',';
            }
            text += " 255,";
            if (x % 4 == 3 || x == size - 1) text += "\n";
        }
    }
    text += "};\n\n}  // namespace rays\n";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    char* end = nullptr;
    const long size = argc == 3 ? std::strtol(argv[1], &end, 10) : 0;
    if (argc != 3 || *end != '\0' || size < 1 || size > 1024) {
        std::fprintf(stderr, "usage: rays-window-icon SIZE FILE.h\n");
        return 2;
    }
    try {
        const ShownFigure shown = showFigure();
        std::ofstream out(argv[2], std::ios::binary);
        out << iconHeader(iconPicture(shown.frames.front(), static_cast<int>(size)));
        if (!out.flush()) {
            std::fprintf(stderr, "rays-window-icon: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "rays-window-icon: %s\n", error.what());
        return 1;
    }
    return 0;
}
