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

std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string picturesDirectory() { return screenshotDirectory(std::getenv("XDG_PICTURES_DIR")); }

ScreenshotResult failure(const std::string& path, int error) {
    return {false, "cannot save a picture as " + path + ": " + std::strerror(error)};
}

bool writeWhole(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// A file of its own beside the pictures, hidden by its leading dot and named
// like no picture, to hold one until it is whole.
int openTemporary(const std::string& directory, std::string& path) {
    for (unsigned n = 0;; ++n) {
        path = directory + "/.rays-" + std::to_string(::getpid()) + "-" + std::to_string(n) +
               ".png.part";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
}

// Gives the whole picture in `temporary` the name `path`, unless something
// has that name already (EEXIST then): a rename that replaces nothing, or,
// on filesystems that offer none (NFS), a second link to the file.
bool placeWithoutReplacing(const std::string& temporary, const std::string& path) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::link(temporary.c_str(), path.c_str()) != 0) return false;
    ::unlink(temporary.c_str());
    return true;
}

struct MemoryFile {
    char* bytes = nullptr;
    std::size_t size = 0;
    ~MemoryFile() { std::free(bytes); }
};

}  // namespace

NewPictureFile createPictureFile() {
    const std::string directory = picturesDirectory();
    const std::tm local = localNow();
    // Names are counted on past every one that is taken.
    for (int attempt = 1;; ++attempt) {
        std::string path = directory + "/" + screenshotFileName(local, attempt);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return {-1, path, std::strerror(errno)};
        return {fd, std::move(path), {}};
    }
}

ScreenshotResult saveScreenshot(const Page& page) {
    return saveScreenshot(page, picturesDirectory(), localNow());
}

ScreenshotResult saveScreenshot(const Page& page, const std::string& directory,
                                const std::tm& local) {
    const std::string path = directory + "/" + screenshotFileName(local);
    // The picture is made in memory, so that every write into the folder is
    // one of ours, and a failing one gives its reason (a full disk, say).
    MemoryFile png;
    std::FILE* file = ::open_memstream(&png.bytes, &png.size);
    if (!file) return failure(path, errno);
    auto reason = writePagePng(page, file, PixelShape::FourThreeScreen);
    errno = 0;
    if (std::fclose(file) != 0 && !reason) reason = std::strerror(errno);
    if (reason) return {false, "cannot save a picture as " + path + ": " + *reason};

    // Written whole to a file of its own and only then named: a name holds a
    // whole picture or does not exist, even when the program is killed or
    // the power fails while it writes.
    std::string temporary;
    const int fd = openTemporary(directory, temporary);
    if (fd < 0) return failure(path, errno);
    bool written = writeWhole(fd, png.bytes, png.size) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return failure(path, error);
    }
    // Names are counted on (-2, -3, ...) past every one that is taken, so
    // nothing is ever replaced and a picture is saved whenever one can be.
    for (int attempt = 1;; ++attempt) {
        const std::string name = directory + "/" + screenshotFileName(local, attempt);
        if (placeWithoutReplacing(temporary, name)) return {true, name};
        if (errno != EEXIST) {
            error = errno;
            ::unlink(temporary.c_str());
            return failure(name, error);
        }
    }
}

}  // namespace rays
