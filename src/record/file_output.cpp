/*
 * Writes at offsets the caller gives, through a descriptor it owns until close, so the
 * descriptor's own file position is neither used nor moved.
 */
#include "record/file_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rays {

FileOutput::~FileOutput() { close(); }

std::optional<std::string> FileOutput::writeAt(std::uint64_t offset,
                                               std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A short write is no failure: after 100 of 300 bytes, the next pass writes the other 200
        // at offset + 100.
        const ssize_t written = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                         static_cast<off_t>(offset + done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0)
            return std::string(written < 0 ? std::strerror(errno) : "nothing written");
        done += static_cast<std::size_t>(written);
    }
    return std::nullopt;
}

void FileOutput::cutAt(std::uint64_t size) {
    // Nothing more can be done where even this fails; the reader stops at
    // what it cannot read.
    while (::ftruncate(fd_, static_cast<off_t>(size)) != 0 && errno == EINTR) {}
}

std::optional<std::string> FileOutput::close() {
    if (fd_ < 0) return std::nullopt;
    const int fd = fd_;
    // Cleared before the system call, so that a later close, the destructor's included, does
    // nothing even when this one fails.
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return std::string(std::strerror(errno));
    return std::nullopt;
}

}  // namespace rays
