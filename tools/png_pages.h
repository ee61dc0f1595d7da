#pragma once

#include <optional>
#include <string>

#include "seam/page.h"

namespace rays {

// Writes a page as a 320 x 200 RGB PNG in the palette's colours. Returns an
// error message, or nothing on success.
std::optional<std::string> writePagePng(const Page& page, const std::string& path);

// Reads such a PNG back into colour numbers; a pixel whose colour is not in
// the palette is an error.
std::optional<Page> readPagePng(const std::string& path, std::string* error = nullptr);

}  // namespace rays
