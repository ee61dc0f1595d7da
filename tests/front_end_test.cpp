// The rules every platform shares, on a platform made of plain records: a
// picture that records what it was given, a sleep that types the keys a test
// asks for, and a list of the errors written.

#include "frontend/front_end.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "seam/scan_codes.h"

namespace rays::test {
namespace {

using namespace std::chrono_literals;
using Clock = Platform::Clock;

struct PictureRecord {
    int pages = 0;
    std::string title;
};

class RecordingPicture final : public PictureBackend {
public:
    explicit RecordingPicture(PictureRecord& record) : record_(record) {}
    void show(const Page&) override { ++record_.pages; }
    void pump(KeySink&) override {}
    std::optional<Clock::time_point> nextDue() const override { return std::nullopt; }
    void setTitle(std::string_view title) override { record_.title = title; }

private:
    PictureRecord& record_;
};

class TestFrontEnd final : public FrontEnd {
public:
    using FrontEnd::FrontEnd;
    using FrontEnd::startAfresh;

    bool pictureAvailable = true;
    bool errorsOnPicture = false;
    std::vector<ScreenshotResult> screenshotResults;  // one per save asked, in order
    int screenshotsAsked = 0;
    // Keys typed during the sleep with this number (counted from 1).
    std::vector<std::pair<int, KeyString>> keysDuringSleep;
    int sleeps = 0;
    int animationsStarted = 0;
    std::vector<std::string> errors;
    PictureRecord picture;

    void writeText(std::string_view) override {}
    void clearText() override {}
    Clock::time_point now() override { return Clock::now(); }
    bool interactive() override { return false; }

protected:
    std::unique_ptr<PictureBackend> openPicture(std::string& why) override {
        if (!pictureAvailable) {
            why = "no screen here";
            return nullptr;
        }
        return std::make_unique<RecordingPicture>(picture);
    }
    bool sleepUntil(Clock::time_point) override {
        ++sleeps;
        bool typed = false;
        for (const auto& [sleep, key] : keysDuringSleep)
            if (sleep == sleeps) {
                keyTyped(key);
                typed = true;
            }
        return typed;
    }
    std::optional<ScreenshotResult> saveScreenshot(const Page&) override {
        const std::size_t asked = static_cast<std::size_t>(screenshotsAsked++);
        if (asked < screenshotResults.size()) return screenshotResults[asked];
        return ScreenshotResult{true, "saved.png"};
    }
    void animationStarting() override { ++animationsStarted; }
    void writeError(std::string_view line) override { errors.emplace_back(line); }
    bool errorsLandOnPicture() const override { return errorsOnPicture; }
};

const KeyString F12 = KeyString::extended(scan::F12);

TEST(FrontEnd, F12SavesThePageOnViewAndNeverReachesTheProgram) {
    TestFrontEnd platform(FrontEnd::Options{});
    Page page{};
    ASSERT_TRUE(platform.enterGraphics());
    platform.showPage(page);
    platform.keyTyped(F12);
    platform.keyTyped(keys::Esc);
    EXPECT_EQ(platform.screenshotsAsked, 1);
    EXPECT_EQ(platform.takeKey(), keys::Esc);
    EXPECT_TRUE(platform.takeKey().empty());
}

TEST(FrontEnd, F12WithNothingOnViewSavesNothing) {
    TestFrontEnd platform(FrontEnd::Options{});
    ASSERT_TRUE(platform.enterGraphics());
    platform.keyTyped(F12);
    EXPECT_EQ(platform.screenshotsAsked, 0);
    EXPECT_TRUE(platform.takeKey().empty());
}

TEST(FrontEnd, ScreenshotFailuresAreToldAtOnceOrHeldUntilThePictureCloses) {
    struct Case {
        const char* name;
        bool errorsOnPicture;
        std::vector<std::string> whileOpen;
        std::vector<std::string> afterClose;
    };
    const ScreenshotResult failure{false, "cannot save a picture as x.png: Read-only file system"};
    const Case cases[] = {
        {"beside a window", false, {failure.text, failure.text}, {failure.text, failure.text}},
        {"on the picture's terminal",
         true,
         {},
         {failure.text, "and 1 more pictures could not be saved"}},
    };
    for (const Case& c : cases) {
        TestFrontEnd platform(FrontEnd::Options{});
        platform.errorsOnPicture = c.errorsOnPicture;
        platform.screenshotResults = {failure, failure};
        Page page{};
        ASSERT_TRUE(platform.enterGraphics());
        platform.showPage(page);
        platform.keyTyped(F12);
        // A held F12 saves a picture every quarter of a second, not at every repeat.
        platform.keyTyped(F12);
        EXPECT_EQ(platform.screenshotsAsked, 1) << c.name;
        std::this_thread::sleep_for(260ms);
        platform.keyTyped(F12);
        EXPECT_EQ(platform.errors, c.whileOpen) << c.name;
        platform.leaveGraphics();
        EXPECT_EQ(platform.errors, c.afterClose) << c.name;
    }
}

TEST(FrontEnd, AKeyTypedDuringTheDrawingsPauseEndsIt) {
    TestFrontEnd platform(FrontEnd::Options{std::chrono::milliseconds(60'000)});
    ASSERT_TRUE(platform.enterGraphics());
    platform.keysDuringSleep = {{3, keys::Enter}};
    const auto asked = Clock::now();
    EXPECT_EQ(platform.takeKey(), keys::Enter);
    EXPECT_LT(Clock::now() - asked, 1s);
    EXPECT_EQ(platform.sleeps, 3);
}

TEST(FrontEnd, TheDrawingsPauseRunsItsLengthWithoutAKeyAndEndsWithTheDrawing) {
    TestFrontEnd platform(FrontEnd::Options{std::chrono::milliseconds(30)});
    ASSERT_TRUE(platform.enterGraphics());
    auto asked = Clock::now();
    EXPECT_TRUE(platform.takeKey().empty());
    EXPECT_GE(Clock::now() - asked, 30ms);
    // The animation has begun: its polls never pause.
    platform.frameDelayChanged(23);
    const int sleeps = platform.sleeps;
    EXPECT_TRUE(platform.takeKey().empty());
    EXPECT_EQ(platform.sleeps, sleeps);
}

TEST(FrontEnd, TheTitleShowsTheFrameDelay) {
    TestFrontEnd platform(FrontEnd::Options{});
    ASSERT_TRUE(platform.enterGraphics());
    platform.frameDelayChanged(46);
    EXPECT_EQ(platform.picture.title, "rays \u2014 46 ms per frame");
}

TEST(FrontEnd, TellsThePlatformOnceARunWhenTheAnimationStarts) {
    TestFrontEnd platform(FrontEnd::Options{});
    ASSERT_TRUE(platform.enterGraphics());
    platform.frameDelayChanged(23);
    platform.frameDelayChanged(12);  // Right, in the animation
    EXPECT_EQ(platform.animationsStarted, 1);
    platform.leaveGraphics();
    platform.startAfresh();
    ASSERT_TRUE(platform.enterGraphics());
    platform.frameDelayChanged(23);
    EXPECT_EQ(platform.animationsStarted, 2);
}

TEST(FrontEnd, WithoutAPictureTheReasonIsToldOnceTheScreenIsBlank) {
    TestFrontEnd platform(FrontEnd::Options{});
    platform.pictureAvailable = false;
    EXPECT_FALSE(platform.enterGraphics());
    EXPECT_TRUE(platform.errors.empty());
    platform.leaveGraphics();
    EXPECT_EQ(platform.errors, std::vector<std::string>{"no screen here"});
}

}  // namespace
}  // namespace rays::test
