#pragma once

#include "frontend/screenshot_name.h"
#include "seam/page.h"

namespace rays {

// Writes `page` as rays-YYYYMMDD-HHMMSS.png into the user's Pictures folder
// (wherever the user has moved it; the known folder, not a guess at a path):
// the page's own 320 x 200 colours, with the 4:3 shape as the PNG's pixel
// aspect. Never replaces a file; a half-written picture is removed again.
ScreenshotResult savePictureOfPage(const Page& page);

}  // namespace rays
