#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "seam/page.h"

namespace rays {

// How the PNG tells viewers the shape of a pixel. The page comes from a 4:3
// screen, so its pixels were 1.2 times as tall as wide; a pHYs chunk of 5
// pixels per unit across and 6 down says so to viewers that honour it, while
// the image itself stays the page's 320 x 200 colours exactly.
enum class PixelShape { Unstated, FourThreeScreen };

// Writes a page as a 320 x 200 RGB PNG in the palette's colours. Returns an
// error message, or nothing on success. The file form neither opens nor
// closes the file; `name` is only for messages.
std::optional<std::string> writePagePng(const Page& page, const std::string& path,
                                        PixelShape shape = PixelShape::Unstated);
std::optional<std::string> writePagePng(const Page& page, std::FILE* file, const std::string& name,
                                        PixelShape shape = PixelShape::Unstated);

// Reads such a PNG back into colour numbers; a pixel whose colour is not in
// the palette is an error.
std::optional<Page> readPagePng(const std::string& path, std::string* error = nullptr);

}  // namespace rays
