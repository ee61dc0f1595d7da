#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace rays {

// A recording's file, written by whole pieces at known places, so that a
// failure part way through a piece can be cut off again: a full disk leaves
// the file as it was after the last whole piece.
class FileOutput {
public:
    // Takes `fd`, open for writing, and closes it.
    FileOutput(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    FileOutput(const FileOutput&) = delete;
    FileOutput& operator=(const FileOutput&) = delete;
    ~FileOutput();

    // Writes `bytes` at `offset`; the system's reason when not all of them
    // could be written.
    std::optional<std::string> writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    // Cuts the file off at `size` (the end of its last whole piece).
    void cutAt(std::uint64_t size);
    // Closes the file; the reason when what was written could not be kept.
    std::optional<std::string> close();

    int descriptor() const { return fd_; }
    const std::string& path() const { return path_; }

private:
    int fd_;
    std::string path_;
};

}  // namespace rays
