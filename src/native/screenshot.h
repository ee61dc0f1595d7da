#pragma once

#include <string>

#include "frontend/screenshot_name.h"
#include "seam/page.h"

namespace rays {

// A new file named for the moment (rays-YYYYMMDD-HHMMSS.png, then -2, ...)
// in $XDG_PICTURES_DIR or the current directory, where no file is replaced:
// open for writing in `fd`, or -1 with the system's reason in `error` (and
// the name tried in `path`, when there was one). F12's pictures and F10's
// recordings are named alike.
struct NewPictureFile {
    int fd = -1;
    std::string path;
    std::string error;
};
NewPictureFile createPictureFile();

// Writes `page` as rays-YYYYMMDD-HHMMSS.png into $XDG_PICTURES_DIR or the
// current directory: the page's own 320 x 200 colours, with the 4:3 shape
// as the PNG's pixel aspect. Never replaces a file; a half-written picture
// is removed again.
ScreenshotResult saveScreenshot(const Page& page);

}  // namespace rays
