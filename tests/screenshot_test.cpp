// Pictures saved into a real folder: the names they get, what they hold, and
// what is left when saving fails or the program dies while it saves.

#include "native/screenshot.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "png/png_pages.h"

namespace rays::test {
namespace {

namespace fs = std::filesystem;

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

class ScreenshotFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/rays-screenshot-test-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        folder_ = name;
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string at(const std::string& name) const { return folder_ + "/" + name; }

    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_))
            found.insert(entry.path().filename().string());
        return found;
    }

    void assertHolds(const std::string& path, const Page& page) const {
        std::string error;
        const auto read = readPagePng(path, &error);
        ASSERT_TRUE(read) << path << ": " << error;
        EXPECT_TRUE(*read == page) << path << " holds another page";
    }

    std::string folder_;
    const Page page_ = noisyPage();
};

TEST_F(ScreenshotFolder, EachPictureGetsTheFirstFreeNameAndNothingIsReplaced) {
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
        fs::remove_all(folder_);
        fs::create_directory(folder_);
        for (int n = 1; n <= c.filesBefore; ++n) std::ofstream(at(named(n)));
        const std::string target = folder_ + "-outside.png";
        if (c.linkFirst) fs::create_symlink(target, at(named(c.filesBefore + 1)));

        const ScreenshotResult result = saveScreenshot(page_, folder_, stamp());
        ASSERT_TRUE(result.saved) << result.text;
        EXPECT_EQ(result.text, at(named(c.expected)));
        assertHolds(result.text, page_);
        for (int n = 1; n <= c.filesBefore; ++n)
            EXPECT_EQ(fs::file_size(at(named(n))), 0u) << named(n) << " was replaced";
        EXPECT_FALSE(fs::exists(target)) << "the symlink was followed";
        const std::size_t before = static_cast<std::size_t>(c.filesBefore + (c.linkFirst ? 1 : 0));
        EXPECT_EQ(names().size(), before + 1) << "something beside the picture was left";
    }
}

TEST_F(ScreenshotFolder, AFolderThatRefusesIsTheReasonAndLeavesNothing) {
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
        const ScreenshotResult result = saveScreenshot(page_, c.directory, stamp());
        EXPECT_FALSE(result.saved);
        EXPECT_EQ(result.text,
                  "cannot save a picture as " + c.directory + "/" + named(1) + ": " + c.reason);
    }
    EXPECT_EQ(names(), std::set<std::string>{"file.txt"});
}

TEST_F(ScreenshotFolder, KilledWhileSavingLeavesNoPictureName) {
    // The child is killed in the middle of writing the file: the kernel ends
    // a process with SIGXFSZ when a write crosses its file size limit.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_DFL);
        saveScreenshot(page_, folder_, stamp());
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
