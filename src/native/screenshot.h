#pragma once

#include <ctime>
#include <string>

#include "frontend/screenshot_name.h"
#include "seam/page.h"

namespace rays {

// A new file named for the moment (rays-YYYYMMDD-HHMMSS.png, then -2, ...
// past every name that is taken) in $XDG_PICTURES_DIR or the current
// directory, where no file is replaced: open for writing in `fd`, or -1 with
// the system's reason in `error` (and the name tried in `path`). F10's
// recordings, written as they go, are named as F12's pictures are.
struct NewPictureFile {
    int fd = -1;
    std::string path;
    std::string error;
};
NewPictureFile createPictureFile();

// Writes `page` as rays-YYYYMMDD-HHMMSS.png into $XDG_PICTURES_DIR or the
// current directory: the page's own 320 x 200 colours, with the 4:3 shape
// as the PNG's pixel aspect. Never replaces a file: a name that is taken
// gets the next number. A picture gets its name only once it is written
// whole; one that cannot be written leaves nothing behind.
ScreenshotResult saveScreenshot(const Page& page);
// The same into `directory`, named for the moment `local`.
ScreenshotResult saveScreenshot(const Page& page, const std::string& directory,
                                const std::tm& local);

}  // namespace rays
