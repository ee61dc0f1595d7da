#pragma once

#include <string>

#include "frontend/screenshot_name.h"
#include "seam/page.h"

namespace rays {

// Writes `page` as rays-YYYYMMDD-HHMMSS.png into $XDG_PICTURES_DIR or the
// current directory: the page's own 320 x 200 colours, with the 4:3 shape
// as the PNG's pixel aspect. Never replaces a file; a half-written picture
// is removed again.
ScreenshotResult saveScreenshot(const Page& page);

}  // namespace rays
