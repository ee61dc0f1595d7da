// The rules every platform shares, on a platform made of plain records: a
// picture that records what it was given, a sleep that types the keys a test
// asks for, and a list of the errors written.

#include "frontend/front_end.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "picture/refresh_pacing.h"
#include "seam/program_end.h"
#include "seam/scan_codes.h"

namespace rays::test {
namespace {

using namespace std::chrono_literals;
using Clock = Platform::Clock;

struct PictureRecord {
    int pages = 0;
    int opened = 0;
    std::string title;
    // Each pump presents the page it was last shown, as a back end does.
    bool presentOnPump = false;
};

class RecordingPicture final : public PictureBackend {
public:
    explicit RecordingPicture(PictureRecord& record) : record_(record) { ++record_.opened; }
    void show(const Page& page, PageStamp) override {
        ++record_.pages;
        shown_ = &page;
    }
    void pump(KeySink&) override {
        if (record_.presentOnPump && shown_) presented(*shown_);
    }
    std::optional<Clock::time_point> nextDue() const override { return std::nullopt; }
    void setTitle(std::string_view title) override { record_.title = title; }

private:
    PictureRecord& record_;
    const Page* shown_ = nullptr;
};

// A picture that presents a changed page once a refresh, as RefreshPacing lets
// a back end, and notes how many pages it had been shown by each present. Its
// time is a clock of the test's own, which only sleeps move on: the work
// between sleeps takes none, however busy the machine is.
struct PacedRecord {
    Clock::time_point clock = Clock::time_point{} + std::chrono::hours(1);
    std::vector<std::pair<Clock::time_point, int>> presents;
};

class PacedPicture final : public PictureBackend {
public:
    explicit PacedPicture(PacedRecord& record) : record_(record) {}
    void show(const Page&, PageStamp) override {
        ++shown_;
        pacing_.changed();
    }
    void pump(KeySink&) override {
        if (pacing_.due(record_.clock)) record_.presents.emplace_back(record_.clock, shown_);
    }
    std::optional<Clock::time_point> nextDue() const override { return pacing_.nextDue(); }
    std::optional<Clock::time_point> nextRefresh() const override { return pacing_.nextRefresh(); }

private:
    PacedRecord& record_;
    RefreshPacing pacing_{SixtyHertz};
    int shown_ = 0;
};

// What a recording was given, kept by the test after the front end lets go.
struct RecordingLog {
    std::vector<std::uint8_t> firstPixels;  // page[0] of each present
    bool stopped = false;
    bool finished = false;
    std::optional<std::string> failure;
};

class LoggedRecording final : public Recording {
public:
    explicit LoggedRecording(RecordingLog& log) : log_(log) {}
    void presented(const Page& page, Clock::time_point) override {
        EXPECT_FALSE(log_.stopped) << "a present after the stop";
        log_.firstPixels.push_back(page[0]);
    }
    void stop(Clock::time_point) override { log_.stopped = true; }
    std::optional<std::string> finish() override {
        log_.finished = true;
        return log_.failure;
    }

private:
    RecordingLog& log_;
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
    // A picture presented at a refresh's pace, and the clock its sleeps move on.
    std::optional<PacedRecord> paced;

    void writeText(std::string_view) override {}
    void clearText() override {}
    bool interactive() override { return false; }

protected:
    std::unique_ptr<PictureBackend> openPicture(std::string& why) override {
        if (!pictureAvailable) {
            why = "no screen here";
            return nullptr;
        }
        if (paced) return std::make_unique<PacedPicture>(*paced);
        return std::make_unique<RecordingPicture>(picture);
    }
    Clock::time_point currentTime() const override { return paced ? paced->clock : Clock::now(); }
    bool sleepUntil(Clock::time_point wake) override {
        ++sleeps;
        if (paced) paced->clock = std::max(paced->clock, wake);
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

public:
    using FrontEnd::betweenRounds;
    // One log per recording started, in order; the paths they were asked for.
    std::deque<RecordingLog> recordings;
    std::vector<std::string> recordingPaths;
    std::optional<std::string> recordingRefused;
    void lookNow() { look(); }

protected:
    std::unique_ptr<Recording> startRecording(const std::string& path, std::string& why) override {
        recordingPaths.push_back(path);
        if (recordingRefused) {
            why = *recordingRefused;
            return nullptr;
        }
        return std::make_unique<LoggedRecording>(recordings.emplace_back());
    }
};

template <class Set>
FrontEnd::Options optionsWith(Set set) {
    FrontEnd::Options options;
    set(options);
    return options;
}

const KeyString F12 = KeyString::extended(scan::F12);
const KeyString F10 = KeyString::extended(scan::F10);

void expectEnds(TestFrontEnd& platform, const char* what) {
    EXPECT_THROW(platform.takeKey(), ProgramEnd) << what;
}

TEST(FrontEnd, F10StartsAndStopsARecordingOfThePresentsAndNeverReachesTheProgram) {
    TestFrontEnd platform(FrontEnd::Options{});
    platform.picture.presentOnPump = true;
    Page page{};
    ASSERT_TRUE(platform.enterGraphics());
    platform.showPage(page, NoStamp);
    platform.lookNow();  // before the recording: not in it
    platform.keyTyped(F10);
    page[0] = 1;
    platform.lookNow();
    page[0] = 2;
    platform.lookNow();
    // A held F10 repeats: that is no second press.
    platform.keyTyped(F10);
    ASSERT_EQ(platform.recordings.size(), 1u);
    EXPECT_FALSE(platform.recordings[0].stopped);
    std::this_thread::sleep_for(260ms);
    platform.keyTyped(F10);
    EXPECT_TRUE(platform.recordings[0].stopped);
    page[0] = 3;
    platform.lookNow();
    EXPECT_EQ(platform.recordings[0].firstPixels, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(platform.recordingPaths, std::vector<std::string>{""}) << "F10 names its own file";
    EXPECT_TRUE(platform.takeKey().empty()) << "F10 reached the program";
    // Written on, it is finished only at the end, where its failure is told.
    platform.recordings[0].failure = "cannot record into x.gif: No space left on device";
    EXPECT_FALSE(platform.recordings[0].finished);
    platform.leaveGraphics();
    EXPECT_TRUE(platform.recordings[0].finished);
    EXPECT_EQ(platform.errors, std::vector<std::string>{*platform.recordings[0].failure});
}

TEST(FrontEnd, ARecordingAskedForRunsFromTheFirstPictureToTheEnd) {
    TestFrontEnd platform(optionsWith([](FrontEnd::Options& o) { o.recordTo = "run.apng"; }));
    platform.picture.presentOnPump = true;
    Page page{};
    page[0] = 5;
    platform.showPage(page, NoStamp);
    ASSERT_TRUE(platform.enterGraphics());
    ASSERT_EQ(platform.recordingPaths, std::vector<std::string>{"run.apng"});
    platform.lookNow();
    platform.leaveGraphics();
    EXPECT_EQ(platform.recordings[0].firstPixels, std::vector<std::uint8_t>{5});
    EXPECT_TRUE(platform.recordings[0].stopped && platform.recordings[0].finished);
    EXPECT_TRUE(platform.errors.empty());
}

TEST(FrontEnd, ARecordingThatCannotStartIsToldAtTheEnd) {
    TestFrontEnd platform(
        optionsWith([](FrontEnd::Options& o) { o.recordTo = "/nowhere/run.gif"; }));
    platform.recordingRefused = "cannot record into /nowhere/run.gif: No such file or directory";
    ASSERT_TRUE(platform.enterGraphics());
    EXPECT_TRUE(platform.errors.empty());
    platform.leaveGraphics();
    EXPECT_EQ(platform.errors, std::vector<std::string>{*platform.recordingRefused});
}

TEST(FrontEnd, AScreensaverEndsOnAnyStirUnlessItRunsInAnotherProgramsWindow) {
    struct Case {
        const char* name;
        FrontEnd::Screensaver screensaver;
        bool byKey;
        bool ends;
    };
    const Case cases[] = {
        {"a key", FrontEnd::Screensaver::EndedByAStir, true, true},
        {"the pointer", FrontEnd::Screensaver::EndedByAStir, false, true},
        {"a key, in a screensaver's window", FrontEnd::Screensaver::EndedFromOutside, true, false},
        {"a key, no screensaver", FrontEnd::Screensaver::Off, true, false},
    };
    for (const Case& c : cases) {
        TestFrontEnd platform(
            optionsWith([&c](FrontEnd::Options& o) { o.screensaver = c.screensaver; }));
        ASSERT_TRUE(platform.enterGraphics());
        platform.frameDelayChanged(23);
        if (c.byKey)
            platform.keyTyped(KeyString::ordinary('x'));
        else
            platform.stirred();
        if (c.ends) {
            expectEnds(platform, c.name);
            platform.leaveGraphics();
            EXPECT_FALSE(platform.anotherRound()) << c.name << ": a stir is the end, no round";
        } else {
            EXPECT_NO_THROW(platform.takeKey()) << c.name;
        }
    }
}

TEST(FrontEnd, AScreensaverRunsAgainInTheSamePictureWhenItsRoundIsOver) {
    TestFrontEnd platform(optionsWith([](FrontEnd::Options& o) {
        o.screensaver = FrontEnd::Screensaver::EndedFromOutside;
        o.screensaverRound = 50ms;
    }));
    for (int round = 1; round <= 2; ++round) {
        auto page = std::make_unique<Page>();
        ASSERT_TRUE(platform.enterGraphics());
        EXPECT_FALSE(platform.betweenRounds());
        platform.showPage(*page, NoStamp);
        // The drawing takes its time: the round counts the animation's.
        std::this_thread::sleep_for(60ms);
        EXPECT_NO_THROW(platform.takeKey()) << "round " << round;
        // The round is counted from the animation's start, so the clock starts first.
        const auto started = Clock::now();
        platform.frameDelayChanged(23);
        EXPECT_THROW(platform.waitUntil(started + 10s), ProgramEnd) << "round " << round;
        EXPECT_GE(Clock::now() - started, 50ms);
        EXPECT_LT(Clock::now() - started, 1s);
        platform.leaveGraphics();
        EXPECT_TRUE(platform.betweenRounds());
        page.reset();  // the run's pages go; the picture must not read them
        EXPECT_TRUE(platform.anotherRound());
    }
    EXPECT_EQ(platform.picture.opened, 1) << "the picture was opened again";
}

TEST(FrontEnd, F12SavesThePageOnViewAndNeverReachesTheProgram) {
    TestFrontEnd platform(FrontEnd::Options{});
    Page page{};
    ASSERT_TRUE(platform.enterGraphics());
    platform.showPage(page, NoStamp);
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
        platform.showPage(page, NoStamp);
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
    TestFrontEnd platform(
        optionsWith([](FrontEnd::Options& o) { o.drawDelay = std::chrono::milliseconds(60'000); }));
    ASSERT_TRUE(platform.enterGraphics());
    platform.keysDuringSleep = {{3, keys::Enter}};
    const auto asked = Clock::now();
    EXPECT_EQ(platform.takeKey(), keys::Enter);
    EXPECT_LT(Clock::now() - asked, 1s);
    EXPECT_EQ(platform.sleeps, 3);
}

TEST(FrontEnd, TheDrawingsPauseRunsItsLengthWithoutAKeyAndEndsWithTheDrawing) {
    TestFrontEnd platform(
        optionsWith([](FrontEnd::Options& o) { o.drawDelay = std::chrono::milliseconds(30); }));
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

TEST(FrontEnd, FramesShorterThanARefreshWakeOnceARefreshAndEachPresentShowsTheNewest) {
    TestFrontEnd platform(FrontEnd::Options{});
    platform.paced.emplace();
    ASSERT_TRUE(platform.enterGraphics());
    Page page{};
    // 300 frames of the fastest speed: a page shown, then a millisecond's countdown.
    constexpr int Frames = 300;
    platform.waitUntil(platform.now() + 1ms);  // from here on the program's time
    const auto start = platform.now();
    for (int frame = 0; frame < Frames; ++frame) {
        platform.showPage(page, NoStamp);
        platform.waitUntil(platform.now() + 1ms);
    }
    // The program's time moved on exactly a frame delay a frame.
    EXPECT_EQ(platform.now() - start, Frames * 1ms);
    const auto& presents = platform.paced->presents;
    ASSERT_GE(presents.size(), 15u);
    EXPECT_LE(platform.sleeps, static_cast<int>(presents.size()) + 4)
        << "woke " << platform.sleeps << " times for " << presents.size() << " presents";
    for (const auto& [when, shown] : presents) {
        // The frames due by a present are worked out before it: the page shown is
        // the one the program had reached by then, a frame or two at most behind.
        const auto due = std::chrono::duration_cast<std::chrono::milliseconds>(when - start);
        EXPECT_GE(shown, std::min<int>(Frames, static_cast<int>(due.count())) - 2)
            << "present at " << due.count() << " ms showed page change " << shown;
    }
}

}  // namespace
}  // namespace rays::test
