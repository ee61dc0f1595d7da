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

NewPictureFile createPictureFile() {
    const std::string directory = screenshotDirectory(std::getenv("XDG_PICTURES_DIR"));
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    for (int attempt = 1; attempt <= MostPicturesASecond; ++attempt) {
        std::string path = directory + "/" + screenshotFileName(local, attempt);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return {-1, path, std::strerror(errno)};
        return {fd, std::move(path), {}};
    }
    return {
        -1, {}, std::to_string(MostPicturesASecond) + " pictures were taken this second already"};
}

ScreenshotResult saveScreenshot(const Page& page) {
    const NewPictureFile created = createPictureFile();
    if (created.fd < 0)
        return {false, created.path.empty()
                           ? "cannot save a picture: " + created.error
                           : "cannot save a picture as " + created.path + ": " + created.error};
    const std::string& path = created.path;
    std::FILE* file = ::fdopen(created.fd, "wb");
    if (!file) {
        ::close(created.fd);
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

}  // namespace rays
