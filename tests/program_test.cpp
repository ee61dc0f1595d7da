#include "app/program.h"

#include <bit>
#include <deque>
#include <map>
#include <regex>

#include "app/presentation.h"
#include "app/start_up.h"
#include "test_support.h"

namespace rays::test {
namespace {

constexpr std::size_t DrawingPolls = 2534;  // one per bar of the four rays

// Runs the whole program on the scripted platform until it ends, keeping the
// demo for inspection.
class Program : public ::testing::Test {
protected:
    DemoFixture f;
    Demo& demo = *f.demo;

    void SetUp() override { f.platform.afterScript = ScriptedPlatform::AfterScript::EndProgram; }

    void script(std::size_t emptyPolls, std::initializer_list<KeyString> then = {}) {
        f.platform.script.insert(f.platform.script.end(), emptyPolls, KeyString{});
        f.platform.script.insert(f.platform.script.end(), then);
    }
    // Presentation frames whose first poll reads each key in turn.
    void framesReading(std::initializer_list<KeyString> firstPollKeys) {
        for (const KeyString& key : firstPollKeys) script(0, {key, KeyString{}});
    }
    void run() {
        try {
            runEntry(demo);
        } catch (const ProgramEnd&) {}
    }
    // Countdown steps waited between the two polls of presentation frame n.
    std::uint64_t stepsOfFrame(std::size_t n) const {
        const auto& polls = f.platform.polls;
        const std::size_t first = DrawingPolls + 2 * n;
        return polls.at(first + 1).stepsBefore - polls.at(first).stepsBefore;
    }
};

TEST_F(Program, StartUpSetsTheValuesAndTheDisplay) {
    startUp(demo);
    // The line of text goes to the character screen before it is cleared,
    // and both before the graphics mode.
    EXPECT_EQ(f.platform.calls,
              (std::vector<std::string>{"text:1\n", "clearText", "enterGraphics"}));
    EXPECT_EQ(f.platform.text, "1\n");
    EXPECT_EQ(f.platform.textClears, 1);
    EXPECT_EQ(f.platform.graphicsEntered, 1);
    EXPECT_EQ(demo.display.mode(), DisplayMode::Graphics);
    EXPECT_EQ(demo.display.activePage(), 1);
    EXPECT_EQ(demo.display.visiblePage(), 0);
    EXPECT_EQ(demo.display.foreground(), 7);
    ASSERT_TRUE(demo.display.worldWindow());
    EXPECT_EQ(demo.display.worldWindow()->y1, 1.0);
    EXPECT_EQ(demo.display.worldWindow()->x2, 600.0);
    EXPECT_SAME_FLOAT(demo.state.frameDelay, 23.0f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(demo.state.piValue), 0x40490F4Fu);
    EXPECT_SAME_FLOAT(demo.state.drawPage, 0.0f);
}

TEST_F(Program, EnterAfterABarOfEachRayStartsThePresentationAtOnce) {
    struct Case {
        std::size_t enterAfterBar;  // counted across the rays from 1
        std::size_t raysStarted;
        std::size_t barsOfLastRay;
    };
    const Case cases[] = {{1, 1, 1},      {601, 1, 601}, {602, 2, 1},   {1300, 3, 98},
                          {1772, 3, 570}, {1773, 4, 1},  {2534, 4, 762}};
    for (const Case& c : cases) {
        SCOPED_TRACE("Enter after bar " + std::to_string(c.enterAfterBar));
        DemoFixture g;
        g.platform.afterScript = ScriptedPlatform::AfterScript::EndProgram;
        g.platform.script.assign(c.enterAfterBar - 1, KeyString{});
        g.platform.script.push_back(keys::Enter);
        g.platform.script.push_back(KeyString{});  // first presentation frame, first poll
        try {
            startUp(*g.demo);
            drawFigureSet(*g.demo);
            runPresentation(*g.demo);
        } catch (const ProgramEnd&) {}
        ASSERT_EQ(g.recorder.rays.size(), c.raysStarted);
        EXPECT_EQ(g.recorder.rays.back().bars.size(), c.barsOfLastRay);
        EXPECT_EQ(g.platform.polls.size(), c.enterAfterBar + 1);
        // The first frame shows page 1, and runs at the start speed.
        ASSERT_TRUE(g.platform.lastShown);
        EXPECT_TRUE(*g.platform.lastShown == g.demo->display.page(1));
        EXPECT_SAME_FLOAT(g.demo->state.frameDelay, 23.0f);
        EXPECT_SAME_FLOAT(g.demo->state.drawPage, 2.0f) << "one frame stepped on from page 1";
    }
}

TEST_F(Program, KeysOtherThanEnterDuringTheDrawingChangeNothing) {
    DemoFixture quiet;
    quiet.demo->rayObserver = nullptr;
    startUp(*quiet.demo);
    drawFigureSet(*quiet.demo);
    f.platform.afterScript = ScriptedPlatform::AfterScript::NoKey;

    // Esc, arrows, Ctrl+C and letters, each read by the poll after a bar.
    script(0, {keys::Esc, keys::Left, keys::Right, KeyString::ordinary(3), KeyString::ordinary('K'),
               KeyString::ordinary('\n'), keys::Up});
    startUp(demo);
    drawFigureSet(demo);
    EXPECT_EQ(f.platform.polls.size(), DrawingPolls);
    for (int page = 0; page <= PagedDisplay::highestPage; ++page)
        EXPECT_EQ(demo.display.page(page), quiet.demo->display.page(page)) << "page " << page;
    EXPECT_SAME_FLOAT(demo.state.frameDelay, 23.0f);

    // An Enter typed behind another key ends the drawing one bar later.
    DemoFixture late;
    late.platform.script = {KeyString{}, KeyString::ordinary('x'), keys::Enter};
    startUp(*late.demo);
    drawFigureSet(*late.demo);
    EXPECT_EQ(late.recorder.rays[0].bars.size(), 3u);
}

TEST_F(Program, PresentationShowsPages1To6InTurnAt23StepsAFrame) {
    f.platform.recordShownPages = true;
    script(DrawingPolls + 2 * 14);
    run();
    std::vector<std::uint64_t> pageHashes;
    for (int page = 0; page <= 6; ++page)
        pageHashes.push_back(ScriptedPlatform::hashPage(demo.display.page(page)));
    // The drawing leaves six different pages. The last 15 pictures shown are
    // the presentation's: 14 whole frames and the copy of the frame whose
    // first poll found the script at its end.
    const auto& shown = f.platform.shownPageHashes;
    ASSERT_GE(shown.size(), 15u);
    const std::size_t firstFrame = shown.size() - 15;
    for (std::size_t frame = 0; frame < 15; ++frame) {
        const std::size_t page = frame % 6 + 1;
        EXPECT_EQ(shown[firstFrame + frame], pageHashes[page]) << "frame " << frame;
        if (frame == 14) break;
        EXPECT_EQ(stepsOfFrame(frame), 23u) << "frame " << frame;
    }
    for (int a = 1; a <= 6; ++a)
        for (int b = a + 1; b <= 6; ++b) EXPECT_NE(pageHashes[a], pageHashes[b]);

    // Every picture shown, the drawing's too, came with a stamp, and one
    // stamp always named the same colours. The animation's copies carry their
    // sources' stamps: a page shown again is known without being read.
    const auto& stamps = f.platform.shownPageStamps;
    ASSERT_EQ(stamps.size(), shown.size());
    std::map<PageStamp, std::uint64_t> named;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        ASSERT_NE(stamps[i], NoStamp) << "picture " << i;
        const auto [it, added] = named.emplace(stamps[i], shown[i]);
        EXPECT_EQ(it->second, shown[i]) << "picture " << i << ": a stamp named other colours";
    }
    for (std::size_t frame = 6; frame < 15; ++frame)
        EXPECT_EQ(stamps[firstFrame + frame], stamps[firstFrame + frame - 6]) << "frame " << frame;

    // A display of its own never gives out a stamp of this one.
    DemoFixture other;
    other.platform.recordShownPages = true;
    startUp(*other.demo);
    for (const PageStamp stamp : other.platform.shownPageStamps) EXPECT_EQ(named.count(stamp), 0u);
}

TEST_F(Program, SpeedKeysDoubleHalveAndStopAt1) {
    const KeyString R = keys::Right, L = keys::Left;
    struct Case {
        const char* name;
        std::vector<KeyString> presses;
        float frameDelay;
        std::uint64_t steps;  // countdown steps of the last frame
    };
    const Case cases[] = {
        {"no key", {KeyString{}}, 23, 23},
        {"Right once", {R}, 11.5f, 12},
        {"Right twice", {R, R}, 5.75f, 6},
        {"Right three times", {R, R, R}, 2.875f, 3},
        {"Right four times", {R, R, R, R}, 1.4375f, 2},
        {"Right five times: 0.71875 raised to 1", {R, R, R, R, R}, 1, 1},
        {"Right seven times", {R, R, R, R, R, R, R}, 1, 1},
        {"Right then Left", {R, L}, 23, 23},
        {"Right five times then Left", {R, R, R, R, R, L}, 2, 2},
        {"Right five times then Left twice", {R, R, R, R, R, L, L}, 4, 4},
        {"Left once", {L}, 46, 46},
        {"Left five times", {L, L, L, L, L}, 736, 736},
        {"letter K", {KeyString::ordinary('K')}, 23, 23},
        {"letter M", {KeyString::ordinary('M')}, 23, 23},
        {"Up arrow", {keys::Up}, 23, 23},
        {"Down arrow", {keys::Down}, 23, 23},
        {"Ctrl+C", {KeyString::ordinary(3)}, 23, 23},
        {"Enter met by the first poll", {keys::Enter}, 23, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoFixture g;
        g.demo->rayObserver = nullptr;
        g.platform.afterScript = ScriptedPlatform::AfterScript::EndProgram;
        g.platform.script.assign(DrawingPolls, KeyString{});
        for (const KeyString& key : c.presses) {
            g.platform.script.push_back(key);
            g.platform.script.push_back(KeyString{});
        }
        try {
            runEntry(*g.demo);
        } catch (const ProgramEnd&) {}
        EXPECT_SAME_FLOAT(g.demo->state.frameDelay, c.frameDelay);
        const auto& polls = g.platform.polls;
        // The poll that finds the script at its end ends the program.
        if (polls.size() != DrawingPolls + 2 * c.presses.size()) {
            ADD_FAILURE() << polls.size() << " polls";
            continue;
        }
        const std::size_t lastFirstPoll = polls.size() - 2;
        EXPECT_EQ(polls[lastFirstPoll + 1].stepsBefore - polls[lastFirstPoll].stepsBefore, c.steps);
    }
}

TEST_F(Program, ThePlatformHearsTheFrameDelayAtTheStartAndAtEachChange) {
    const KeyString R = keys::Right, L = keys::Left, none{};
    // Each key is met by a frame's first poll. The sixth Right leaves the
    // delay at 1, and the Up arrow and Enter there change nothing: no call.
    script(DrawingPolls);
    framesReading({L, none, R, R, R, R, R, R, R, keys::Up, keys::Enter, L});
    run();
    EXPECT_EQ(f.platform.frameDelays,
              (std::vector<float>{23, 46, 23, 11.5f, 5.75f, 2.875f, 1.4375f, 1, 2}));
}

TEST_F(Program, EscEndsOnlyFromTheFirstPollBeforeTheWait) {
    script(DrawingPolls, {KeyString{}, keys::Esc, keys::Esc});
    run();
    ASSERT_EQ(f.platform.polls.size(), DrawingPolls + 3) << "Esc at the second poll is dropped";
    const auto& polls = f.platform.polls;
    EXPECT_EQ(f.platform.steps, polls.back().stepsBefore) << "no wait after Esc";
    EXPECT_SAME_FLOAT(demo.state.drawPage, 2.0f) << "the frame that met Esc did not step on";
}

TEST_F(Program, EnterEndsOnlyFromTheSecondPollAfterTheWaitAndPageStep) {
    script(DrawingPolls, {keys::Enter, KeyString{}, KeyString{}, keys::Enter});
    run();
    const auto& polls = f.platform.polls;
    ASSERT_EQ(polls.size(), DrawingPolls + 4) << "Enter at the first poll is dropped";
    EXPECT_EQ(polls.back().stepsBefore - polls[polls.size() - 2].stepsBefore, 23u);
    EXPECT_SAME_FLOAT(demo.state.drawPage, 3.0f);
}

TEST_F(Program, EndingReturnsToTheCharacterScreenWithStatus0) {
    ScriptedPlatform platform;
    platform.script.assign(DrawingPolls + 1, KeyString{});
    platform.script.push_back(keys::Enter);
    EXPECT_EQ(runProgram(platform), 0);
    EXPECT_EQ(platform.graphicsLeft, 1);
    EXPECT_EQ(platform.text, "1\n");
    EXPECT_EQ(platform.calls.back(), "leaveGraphics");

    ScriptedPlatform exhausted;  // redirected input running out ends it too
    exhausted.afterScript = ScriptedPlatform::AfterScript::EndProgram;
    EXPECT_EQ(runProgram(exhausted), 0);
    EXPECT_EQ(exhausted.polls.size(), 0u);
    EXPECT_EQ(exhausted.graphicsLeft, 1);
}

TEST_F(Program, FailureReportWaitsForAFreshKeyOnlyWhenInteractive) {
    const std::string report =
        "1\n\nIllegal function call in module RAYS     at address [0-9A-F]{4}:[0-9A-F]{4}\n";
    struct Case {
        const char* name;
        bool interactive;
        std::deque<KeyString> script;
        std::string text;
        std::size_t polls;
    };
    const Case cases[] = {
        {"redirected: the report alone, no wait", false, {}, report, 0},
        // Keys typed before the message are thrown away, also one that turns
        // up right behind an empty poll; then the wait takes one and 'q'
        // stays unread.
        {"interactive: a fresh key ends it",
         true,
         {KeyString::ordinary('a'), keys::Enter, KeyString{}, keys::Esc, KeyString{}, KeyString{},
          KeyString{}, KeyString::ordinary('z'), KeyString::ordinary('q')},
         report + "\nHit any key to return to system\n",
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPlatform platform;
        platform.graphicsAvailable = false;
        platform.isInteractive = c.interactive;
        platform.script = c.script;
        EXPECT_EQ(runProgram(platform), 1) << "a reported error is a failure";
        EXPECT_TRUE(std::regex_match(platform.text, std::regex(c.text))) << platform.text;
        EXPECT_EQ(platform.polls.size(), c.polls);
        EXPECT_EQ(platform.graphicsLeft, 1);
    }
}

}  // namespace
}  // namespace rays::test
