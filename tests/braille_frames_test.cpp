#include "terminal/braille_frames.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "terminal_model.h"

namespace rays {
namespace {

std::vector<std::unique_ptr<Page>> animationLikePages() {
    std::vector<std::unique_ptr<Page>> pages;
    for (int n = 0; n < 6; ++n) {
        auto page = std::make_unique<Page>();
        for (int i = 0; i < 300; ++i)
            (*page)[static_cast<std::size_t>((i * 37 + n * 11) % ScreenHeight) * ScreenWidth +
                    (i * 101 + n * 7) % ScreenWidth] = static_cast<std::uint8_t>(i % 5 ? 9 : 14);
        pages.push_back(std::move(page));
    }
    return pages;
}

// Any order of pages, at any speed, a resize and a redraw among them: the
// terminal always ends showing the newest page's cells, and once a pair of
// pages has been gone between, its bytes are the ones made the first time.
TEST(BrailleFrames, ShowsEveryPageAndMakesEachPairsBytesOnce) {
    const auto pages = animationLikePages();
    const TerminalSize big{160, 60}, small{100, 40};
    test::TerminalModel terminal(big.cols, big.rows);
    BrailleFrames frames;
    frames.setTerminalSize(big);
    std::map<std::pair<int, int>, const char*> made;
    int shown = -1;
    // The start speed (every page in turn), then the fastest (pages skipped).
    std::vector<int> order;
    for (int i = 0; i < 18; ++i) order.push_back(i % 6);
    for (int i = 0; i < 40; ++i) order.push_back((i * 17) % 6);
    for (std::size_t step = 0; step < order.size(); ++step) {
        const int next = order[step];
        if (step == 30) frames.forceFullRedraw();
        frames.show(*pages[static_cast<std::size_t>(next)]);
        const std::string_view bytes = frames.nextFrame();
        terminal.feed(bytes);
        test::expectShows(terminal,
                          renderBraillePicture(*pages[static_cast<std::size_t>(next)], big),
                          "step " + std::to_string(step));
        if (step != 30 && shown != next && shown >= 0) {
            const auto key = std::make_pair(shown, next);
            if (made.count(key)) {
                EXPECT_EQ(bytes.data(), made[key]) << "step " << step << ": made again";
            }
            made[key] = bytes.data();
        }
        if (shown == next) {
            EXPECT_EQ(bytes, "") << "the page on view";
        }
        shown = next;
    }
    // A new size draws afresh.
    test::TerminalModel resized(small.cols, small.rows);
    frames.setTerminalSize(small);
    frames.show(*pages[0]);
    resized.feed(frames.nextFrame());
    test::expectShows(resized, renderBraillePicture(*pages[0], small), "after the resize");
}

}  // namespace
}  // namespace rays
