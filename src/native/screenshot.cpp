#include "native/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "frontend/screenshot_name.h"
#include "png/png_pages.h"

namespace rays {

namespace {
constexpr int MostPicturesASecond = 100;
}  // namespace

ScreenshotResult saveScreenshot(const Page& page) {
    const std::string directory = screenshotDirectory(std::getenv("XDG_PICTURES_DIR"));
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    for (int attempt = 1; attempt <= MostPicturesASecond; ++attempt) {
        const std::string path = directory + "/" + screenshotFileName(local, attempt);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0)
            return {false, "cannot save a picture as " + path + ": " + std::strerror(errno)};
        std::FILE* file = ::fdopen(fd, "wb");
        if (!file) {
            ::close(fd);
            ::unlink(path.c_str());
            return {false, "cannot save a picture as " + path + ": " + std::strerror(errno)};
        }
        auto reason = writePagePng(page, file, PixelShape::FourThreeScreen);
        errno = 0;
        if (std::fclose(file) != 0 && !reason) reason = std::strerror(errno);
        if (reason) {
            ::unlink(path.c_str());
            return {false, "cannot save a picture as " + path + ": " + *reason};
        }
        return {true, path};
    }
    return {false, "cannot save a picture: " + std::to_string(MostPicturesASecond) +
                       " pictures were taken this second already"};
}

}  // namespace rays
