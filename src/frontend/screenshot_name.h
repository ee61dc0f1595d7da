#pragma once

#include <cstdio>
#include <ctime>
#include <string>

namespace rays {

// What a platform made of F12: the picture file written, or why none could be.
struct ScreenshotResult {
    bool saved = false;
    std::string text;  // the file written, or why none could be
};

// Where a picture of the visible page goes: $XDG_PICTURES_DIR when it is set
// to something, else the current directory. (The desktop's user-dirs.dirs is
// not read: a program started from a terminal writes where that user is, as
// terminal screenshot tools do.)
inline std::string screenshotDirectory(const char* picturesDir) {
    if (picturesDir && *picturesDir) return picturesDir;
    return ".";
}

// rays-YYYYMMDD-HHMMSS.png in local time; the second and later pictures of the
// same second get -2, -3, ... so no picture ever replaces another.
inline std::string screenshotFileName(const std::tm& local, int attempt = 1) {
    char name[64];
    std::snprintf(name, sizeof name, "rays-%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string file = name;
    if (attempt > 1) {
        file += '-';
        file += std::to_string(attempt);
    }
    file += ".png";
    return file;
}

}  // namespace rays
