// F12's picture on a real file system: the page's own colours with the 4:3 screen's pixel
// shape, the names it takes, a write that fails reported with the system's reason and leaving
// no file, and no picture's name left on half a picture when the program dies while it saves.

#include "native/screenshot.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "file_size_limit.h"
#include "png/png_pages.h"
#include "png/png_reader.h"

namespace rays::test {
namespace {

class PicturesFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/rays-screenshot-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        folder_ = name;
        const char* old = std::getenv("XDG_PICTURES_DIR");
        if (old) saved_ = old;
        ::setenv("XDG_PICTURES_DIR", name, 1);
    }
    void TearDown() override {
        if (saved_) {
            ::setenv("XDG_PICTURES_DIR", saved_->c_str(), 1);
        } else {
            ::unsetenv("XDG_PICTURES_DIR");
        }
        std::filesystem::remove_all(folder_);
    }

    std::string at(const std::string& name) const { return (folder_ / name).string(); }

    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            found.insert(entry.path().filename().string());
        return found;
    }

    std::filesystem::path folder_;
    std::optional<std::string> saved_;
};

Page testPage() {
    Page page{};
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i * 7 % 16);
    return page;
}

std::tm stamp() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 22;
    t.tm_hour = 17;
    t.tm_min = 5;
    t.tm_sec = 9;
    return t;
}

std::string named(int attempt) { return screenshotFileName(stamp(), attempt); }

// A page that compresses poorly, so its file takes many writes.
Page noisyPage() {
    Page page{};
    std::uint32_t state = 12345;
    for (auto& pixel : page) {
        state = state * 1103515245u + 12345u;
        pixel = static_cast<std::uint8_t>((state >> 16) & 15);
    }
    return page;
}

TEST_F(PicturesFolder, ThePageIsSavedWithTheScreensPixelShape) {
    const ScreenshotResult result = saveScreenshot(testPage());
    ASSERT_TRUE(result.saved) << result.text;
    std::string error;
    const auto image = readPngFile(result.text, &error);
    ASSERT_TRUE(image) << error;
    ASSERT_TRUE(image->pixelsPerUnit);
    EXPECT_EQ(*image->pixelsPerUnit, (std::array<std::uint32_t, 2>{6, 5}))
        << "pHYs: 6 pixels a unit across, 5 down, for pixels 1.2 times as tall as wide";
    const auto page = pageOf(*image, &error);
    ASSERT_TRUE(page) << error;
    EXPECT_TRUE(*page == testPage());
}

TEST_F(PicturesFolder, AFailedWriteGivesTheReasonAndLeavesNoFile) {
    ScreenshotResult result;
    {
        FileSizeLimit limit(100);
        ASSERT_TRUE(limit.ok());
        result = saveScreenshot(testPage());
    }
    EXPECT_FALSE(result.saved);
    const std::string start = "cannot save a picture as " + folder_.string() + "/rays-";
    EXPECT_EQ(result.text.substr(0, start.size()), start) << result.text;
    const std::string end = ".png: File too large";
    ASSERT_GE(result.text.size(), end.size());
    EXPECT_EQ(result.text.substr(result.text.size() - end.size()), end) << result.text;
    EXPECT_TRUE(std::filesystem::is_empty(folder_)) << "the half-written picture is left";
}

TEST_F(PicturesFolder, EachPictureGetsTheFirstFreeNameAndNothingIsReplaced) {
    // What holds names of this second before F12 is pressed; the picture
    // must take the first name that is free and leave the others as they
    // were (the files empty, the link dangling, its target never made).
    struct Case {
        const char* what;
        int filesBefore;  // rays-...png, -2, -3, ... as empty files
        bool linkFirst;   // the first free name a symlink to a missing file
        int expected;
    } cases[] = {
        {"an empty folder", 0, false, 1},
        {"one picture this second", 1, false, 2},
        {"100 pictures this second", 100, false, 101},
        {"a dangling symlink on the first name", 0, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directory(folder_);
        for (int n = 1; n <= c.filesBefore; ++n) std::ofstream(at(named(n)));
        const std::string target = folder_.string() + "-outside.png";
        if (c.linkFirst) std::filesystem::create_symlink(target, at(named(c.filesBefore + 1)));

        const ScreenshotResult result = saveScreenshot(noisyPage(), folder_, stamp());
        ASSERT_TRUE(result.saved) << result.text;
        EXPECT_EQ(result.text, at(named(c.expected)));
        std::string error;
        const auto saved = readPagePng(result.text, &error);
        ASSERT_TRUE(saved) << error;
        EXPECT_TRUE(*saved == noisyPage());
        for (int n = 1; n <= c.filesBefore; ++n)
            EXPECT_EQ(std::filesystem::file_size(at(named(n))), 0u) << named(n) << " was replaced";
        EXPECT_FALSE(std::filesystem::exists(target)) << "the symlink was followed";
        const std::size_t before = static_cast<std::size_t>(c.filesBefore + (c.linkFirst ? 1 : 0));
        EXPECT_EQ(names().size(), before + 1) << "something beside the picture was left";
    }
}

TEST_F(PicturesFolder, AFolderThatRefusesIsTheReasonAndLeavesNothing) {
    const std::string file = at("file.txt");
    std::ofstream(file).put('x');
    struct Case {
        const char* what;
        std::string directory;
        const char* reason;
    } cases[] = {
        {"a folder that is not there", at("missing"), "No such file or directory"},
        {"a path through a file", file + "/sub", "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScreenshotResult result = saveScreenshot(testPage(), c.directory, stamp());
        EXPECT_FALSE(result.saved);
        EXPECT_EQ(result.text,
                  "cannot save a picture as " + c.directory + "/" + named(1) + ": " + c.reason);
    }
    EXPECT_EQ(names(), std::set<std::string>{"file.txt"});
}

TEST_F(PicturesFolder, KilledWhileSavingLeavesNoPictureName) {
    // The child is killed in the middle of writing the file: the kernel ends
    // a process with SIGXFSZ when a write crosses its file size limit.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_DFL);
        saveScreenshot(noisyPage(), folder_, stamp());
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ)
        << "the save was not killed while writing (status " << status << ")";
    for (const std::string& name : names()) {
        EXPECT_NE(name.rfind("rays-", 0), 0u) << name << " names a picture that is not whole";
    }
}

}  // namespace
}  // namespace rays::test
