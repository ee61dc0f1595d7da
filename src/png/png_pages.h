#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "png/png_format.h"
#include "png/png_reader.h"
#include "seam/page.h"

// Pages as PNG files: the pictures F12 saves, the snapshot tool's pages, the golden pages.

namespace rays {

// Writes a page to an open file as a 320 x 200 PNG of its own colour numbers, indexed with
// the 16 colours, deflated quickly (it is F12's, taken while the demo runs); the file is
// flushed, not closed. Returns the system's reason it could not (e.g. "No space left on
// device"), or nothing.
std::optional<std::string> writePagePng(const Page& page, std::FILE* file,
                                        PixelShape shape = PixelShape::Unstated);
// Creates or replaces `path`, deflated to the smallest (the snapshot tool's pages); the error
// names the file and the reason.
std::optional<std::string> writePagePng(const Page& page, const std::string& path,
                                        PixelShape shape = PixelShape::Unstated);

// A decoded 320 x 200 picture (its first frame) as colour numbers: every pixel must be one of
// the 16 colours, opaque.
std::optional<Page> pageOf(const PngImage& image, std::string* error = nullptr);
// Reads a PNG file back into colour numbers, whatever way it stores them (the golden pages
// are RGB, the pages written here indexed).
std::optional<Page> readPagePng(const std::string& path, std::string* error = nullptr);

}  // namespace rays
