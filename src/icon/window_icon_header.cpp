// rays-window-icon: writes the window's icon as a C++ header, made from the pages the core
// draws, so that the window carries the picture the desktop's launcher shows; or as a
// Windows icon file of several sizes, for the program's resources.
//
//   rays-window-icon SIZE FILE.h
//   rays-window-icon --ico FILE.ico
//
// The output is the same byte for byte on every run.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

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

// The sizes Windows asks a program's icon for: the title bar and task bar (16, 24, 32 at
// 100 % to 200 %), Explorer's views (48, and 256 for the largest).
constexpr int IcoSizes[] = {16, 24, 32, 48, 256};

void putLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// An .ico: a directory of images, each a bottom-up 32-bit BGRA bitmap of twice its height
// (the colours, then a 1-bit mask, all opaque here) without the file header of a .bmp.
std::string icoFile(const ShownFigure& shown) {
    std::vector<std::string> images;
    for (const int size : IcoSizes) {
        const Picture icon = iconPicture(shown.frames.front(), size);
        std::string image;
        putLittleEndian(image, 40, 4);  // BITMAPINFOHEADER
        putLittleEndian(image, static_cast<std::uint32_t>(size), 4);
        putLittleEndian(image, static_cast<std::uint32_t>(size * 2), 4);
        putLittleEndian(image, 1, 2);   // planes
        putLittleEndian(image, 32, 2);  // bits per pixel
        putLittleEndian(image, 0, 4);   // BI_RGB
        const int maskRow = (size + 31) / 32 * 4;
        putLittleEndian(image, static_cast<std::uint32_t>(size * size * 4 + maskRow * size), 4);
        putLittleEndian(image, 0, 16);
        for (int y = size - 1; y >= 0; --y)
            for (int x = 0; x < size; ++x) {
                const Rgb& c = icon.at(x, y);
                putLittleEndian(
                    image, 0xff000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b,
                    4);
            }
        image.append(static_cast<std::size_t>(maskRow * size), '\0');
        images.push_back(std::move(image));
    }
    std::string file;
    putLittleEndian(file, 0, 2);
    putLittleEndian(file, 1, 2);  // an icon, not a cursor
    putLittleEndian(file, static_cast<std::uint32_t>(images.size()), 2);
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int size = IcoSizes[i];
        putLittleEndian(file, size >= 256 ? 0 : static_cast<std::uint32_t>(size), 1);  // 0: 256
        putLittleEndian(file, size >= 256 ? 0 : static_cast<std::uint32_t>(size), 1);
        putLittleEndian(file, 0, 2);  // no palette
        putLittleEndian(file, 1, 2);
        putLittleEndian(file, 32, 2);
        putLittleEndian(file, static_cast<std::uint32_t>(images[i].size()), 4);
        putLittleEndian(file, offset, 4);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const std::string& image : images) file += image;
    return file;
}

int writeIco(const char* path) {
    std::ofstream out(path, std::ios::binary);
    out << icoFile(showFigure());
    if (!out.flush()) {
        std::fprintf(stderr, "rays-window-icon: cannot write %s\n", path);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--ico") {
        try {
            return writeIco(argv[2]);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "rays-window-icon: %s\n", error.what());
            return 1;
        }
    }
    char* end = nullptr;
    const long size = argc == 3 ? std::strtol(argv[1], &end, 10) : 0;
    if (argc != 3 || *end != '\0' || size < 1 || size > 1024) {
        std::fprintf(stderr, "usage: rays-window-icon SIZE FILE.h | --ico FILE.ico\n");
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
