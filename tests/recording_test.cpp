// A recording's timing and memory: the GIF's hundredths, and the recorder's
// frames, whose whole milliseconds add up to the time they were on view.

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "record/gif_timing.h"
#include "record/recorder.h"

namespace rays::test {
namespace {

using namespace std::chrono_literals;
using Milliseconds = std::chrono::milliseconds;

TEST(GifTiming, CarriesTheRoundingSoTheDelaysAddUpAndLeavesOutFramesBrowsersWouldSlow) {
    struct Case {
        const char* name;
        int frameMs;  // every frame as long as this
        int frames;
        std::vector<int> firstDelays;  // hundredths of the first frames written
        int shownOf;                   // frames shown of `frames`
    };
    const Case cases[] = {
        {"23 ms, the start speed", 23, 100, {2, 3, 2, 2, 3, 2, 2, 2, 3}, 100},
        {"a refresh at 60 Hz", 17, 60, {2, 3, 2, 2, 3, 2, 3}, 42},
        {"1 ms, presents faster than hundredths", 1, 300, {2, 2, 2, 2}, 16},
        {"46 ms", 46, 10, {5, 4, 5, 4, 5}, 10},
    };
    for (const Case& c : cases) {
        GifTiming timing;
        std::vector<int> delays;
        int shown = 0;
        for (int i = 0; i < c.frames; ++i) {
            std::optional<int> finished;
            if (timing.shown(Milliseconds(i * c.frameMs), finished)) ++shown;
            if (finished) delays.push_back(*finished);
        }
        delays.push_back(timing.ended(Milliseconds(c.frames * c.frameMs)));
        // Exact, but for a last frame that came on view just before the end:
        // it still lasts as long as browsers honour.
        const int total = std::accumulate(delays.begin(), delays.end(), 0);
        const auto exact = GifTiming::hundredths(Milliseconds(c.frames * c.frameMs));
        EXPECT_GE(total, exact) << c.name;
        EXPECT_LE(total, exact + GifTiming::ShortestDelay) << c.name;
        EXPECT_EQ(std::vector<int>(delays.begin(),
                                   delays.begin() + static_cast<long>(c.firstDelays.size())),
                  c.firstDelays)
            << c.name;
        EXPECT_GE(*std::min_element(delays.begin(), delays.end()), GifTiming::ShortestDelay)
            << c.name;
        EXPECT_EQ(shown, c.shownOf) << c.name;
    }
}

struct Frame {
    std::uint8_t mark;  // page[0]
    long start, duration;
};

class ListSink final : public FrameSink {
public:
    explicit ListSink(std::vector<Frame>& frames) : frames_(frames) {}
    std::optional<std::string> add(const Page& page, Milliseconds start,
                                   Milliseconds duration) override {
        frames_.push_back(
            {page[0], static_cast<long>(start.count()), static_cast<long>(duration.count())});
        if (failAfter && frames_.size() >= *failAfter) return "No space left on device";
        return std::nullopt;
    }
    std::optional<std::string> finish() override { return std::nullopt; }
    std::optional<std::size_t> failAfter;

private:
    std::vector<Frame>& frames_;
};

TEST(Recorder, FramesLastFromOnePresentToTheNextInWholeMillisecondsThatAddUpExactly) {
    std::vector<Frame> frames;
    Recorder recorder("test.gif", [&](std::string&) { return std::make_unique<ListSink>(frames); });
    const auto start = Recording::Clock::now();
    Page page{};
    // 23.4 ms apart: each rounded alone, 23 ms would lose 0.4 ms a frame.
    std::chrono::microseconds at{0};
    for (int i = 0; i < 100; ++i) {
        page[0] = static_cast<std::uint8_t>(1 + i % 6);
        recorder.presented(page, start + at);
        // The same picture again (a redraw) is no frame of its own.
        recorder.presented(page, start + at + 5ms);
        at += 23400us;
    }
    recorder.stop(start + at);
    EXPECT_EQ(recorder.finish(), std::nullopt);
    ASSERT_EQ(frames.size(), 100u);
    long total = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].start, total) << i;
        EXPECT_EQ(frames[i].mark, 1 + i % 6) << i;
        total += frames[i].duration;
    }
    EXPECT_EQ(total, 2340);
}

TEST(Recorder, AnHoursPresentsOfTheSixPagesHoldNoMoreThanTheSixPages) {
    std::vector<Frame> frames;
    Recorder recorder("test.gif", [&](std::string&) { return std::make_unique<ListSink>(frames); });
    const auto start = Recording::Clock::now();
    std::vector<Page> pages(6);
    for (std::size_t n = 0; n < pages.size(); ++n) pages[n].fill(static_cast<std::uint8_t>(n));
    std::size_t most = 0;
    // An hour at 60 presents a second.
    for (long i = 0; i < 3600L * 60; ++i) {
        recorder.presented(pages[static_cast<std::size_t>(i % 6)], start + i * 16667us);
        if (i % 1000 == 0) most = std::max(most, recorder.pagesHeld());
    }
    recorder.stop(start + 3600s);
    EXPECT_EQ(recorder.finish(), std::nullopt);
    EXPECT_LE(most, 6u);
    EXPECT_GT(frames.size(), 3600u * 50) << "frames left out though the sink kept up";
}

TEST(Recorder, AFailureIsToldOnceWithTheFileAndEndsNothingElse) {
    std::vector<Frame> frames;
    Recorder recorder("/full/run.gif", [&](std::string&) {
        auto sink = std::make_unique<ListSink>(frames);
        sink->failAfter = 3;
        return sink;
    });
    const auto start = Recording::Clock::now();
    Page page{};
    for (int i = 0; i < 10; ++i) {
        page[0] = static_cast<std::uint8_t>(i);
        recorder.presented(page, start + i * 20ms);
    }
    recorder.stop(start + 200ms);
    EXPECT_EQ(recorder.finish(), "cannot record into /full/run.gif: No space left on device");
    EXPECT_EQ(frames.size(), 3u);
}

}  // namespace
}  // namespace rays::test
