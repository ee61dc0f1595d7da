// A recording's timing and memory: the GIF's hundredths, the recorder's
// frames, whose whole milliseconds add up to the time they were on view, and
// the video's choice of the reference pictures each frame is coded from.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "record/gif_timing.h"
#include "record/recorder.h"
#include "record/reference_slots.h"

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
    // An hour at 60 presents a second, presented far faster than in real time:
    // now and then the loop lets the sink catch up, as an hour of real time
    // would, so that no frame is left out for falling behind.
    for (long i = 0; i < 3600L * 60; ++i) {
        recorder.presented(pages[static_cast<std::size_t>(i % 6)], start + i * 16667us);
        if (i % 1000 == 0) most = std::max(most, recorder.pagesHeld());
        if (i % 100 == 0)
            while (recorder.framesQueued() > Recorder::MostQueued / 2)
                std::this_thread::sleep_for(100us);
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

// The slots as a decoder holds them, frame by frame: what each plan claims
// must be what a decoder following it has.
struct DecodedSlots {
    std::array<std::optional<int>, ReferenceSlots::Count> pages;  // the page numbers held
    std::optional<int> onView;
};

// Applies `plan` for page `number`; an empty string when it holds, else what is wrong.
std::string follow(DecodedSlots& decoded, const ReferenceSlots::Plan& plan, int number) {
    using Kind = ReferenceSlots::Kind;
    const auto at = [&](int slot) { return decoded.pages[static_cast<std::size_t>(slot)]; };
    switch (plan.kind) {
        case Kind::Key: decoded.pages.fill(number); break;
        case Kind::Repeat:
            if (at(plan.slot) != number) return "a repeat of a slot that holds another page";
            break;
        case Kind::New:
            if (plan.sourceCount < 1 || plan.sourceCount > ReferenceSlots::MostSources)
                return "a new frame with " + std::to_string(plan.sourceCount) + " sources";
            for (int i = 0; i < plan.sourceCount; ++i)
                if (!at(plan.sources[static_cast<std::size_t>(i)])) return "an empty source";
            if (at(plan.sources[0]) != decoded.onView)
                return "a new frame not coded first from the page before it";
            for (const auto& page : decoded.pages)
                if (page == number) return "a new frame of a page a slot still holds";
            decoded.pages[static_cast<std::size_t>(plan.slot)] = number;
            if (std::find(decoded.pages.begin(), decoded.pages.end(), decoded.onView) ==
                decoded.pages.end())
                return "the page on view given up";
            break;
    }
    decoded.onView = number;
    return {};
}

TEST(ReferenceSlots, EachPageSeenLatelyIsCodedFromItsSlotAndAnyOtherIntoTheLeastLately) {
    struct Case {
        const char* name;
        std::vector<int> pages;  // page numbers in the order shown; -1 is a key frame of the next
        int newFrames;           // frames coded afresh after the first key frame
    };
    std::vector<int> animation;  // the drawing's black page, then the six pages for a minute
    animation.push_back(0);
    for (int i = 0; i < 6 * 400; ++i) animation.push_back(1 + i % 6);
    std::vector<int> nine;  // more pages in turn than there are slots
    for (int i = 0; i < 90; ++i) nine.push_back(i % 9);
    std::vector<int> keyed;  // the animation with a key frame after three rounds
    for (int i = 0; i < 36; ++i) {
        if (i == 18) keyed.push_back(-1);
        keyed.push_back(1 + i % 6);
    }
    std::vector<int> drawing;  // every frame a page never seen before
    for (int i = 0; i < 50; ++i) drawing.push_back(100 + i);
    const Case cases[] = {
        {"the animation: each page new once, then only repeats", animation, 6},
        {"nine pages in turn: the eight slots cannot hold the round", nine, 89},
        {"a key frame: the five other pages coded afresh after each", keyed, 5 + 5},
        {"the drawing: each bar a new page", drawing, 49},
        {"a page back after another: a repeat", {1, 2, 1, 2, 3, 1, 3}, 2},
    };
    for (const Case& c : cases) {
        auto slots = std::make_unique<ReferenceSlots>();
        DecodedSlots decoded;
        int newFrames = 0;
        bool key = true;
        for (std::size_t i = 0; i < c.pages.size(); ++i) {
            if (c.pages[i] < 0) {
                key = true;
                continue;
            }
            Page page{};
            // A page's number in its first pixels, where pages differ.
            page[0] = static_cast<std::uint8_t>(c.pages[i] & 0x0F);
            page[1] = static_cast<std::uint8_t>(c.pages[i] >> 4);
            const auto plan =
                slots->place(page, key ? ReferenceSlots::Frame::Key : ReferenceSlots::Frame::Any);
            EXPECT_EQ(plan.kind == ReferenceSlots::Kind::Key, key) << c.name << ", frame " << i;
            if (plan.kind == ReferenceSlots::Kind::New) ++newFrames;
            const std::string wrong = follow(decoded, plan, c.pages[i]);
            EXPECT_EQ(wrong, "") << c.name << ", frame " << i << " (page " << c.pages[i] << ")";
            if (!wrong.empty()) break;
            key = false;
        }
        EXPECT_EQ(newFrames, c.newFrames) << c.name;
    }
}

TEST(ReferenceSlots, ANewFrameIsCodedFromTheLatestPagesNewestFirst) {
    auto slots = std::make_unique<ReferenceSlots>();
    Page page{};
    std::vector<int> slotOf;
    for (std::uint8_t n = 0; n < 5; ++n) {
        page[0] = n;
        const auto plan =
            slots->place(page, n == 0 ? ReferenceSlots::Frame::Key : ReferenceSlots::Frame::Any);
        slotOf.push_back(plan.slot);
        if (n < 4) continue;
        ASSERT_EQ(plan.sourceCount, ReferenceSlots::MostSources);
        EXPECT_EQ(plan.sources[0], slotOf[3]);
        EXPECT_EQ(plan.sources[1], slotOf[2]);
        EXPECT_EQ(plan.sources[2], slotOf[1]);
    }
}

}  // namespace
}  // namespace rays::test
