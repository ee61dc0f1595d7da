// Which canvas holds which page: the animation's round of pages drawn once
// and then only copied, the page shown least recently given up first, and
// pages told apart by every one of their 64,000 colour numbers.

#include "windows/canvas_slots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rays::test {
namespace {

Page pageNumbered(int number) {
    Page page{};
    page.fill(static_cast<std::uint8_t>(number % 16));
    page[static_cast<std::size_t>(number) % page.size()] ^= 8;
    return page;
}

// Shows pages by number and notes, per show, the slot and whether it had to
// be drawn ("3" held in slot 3, "3*" drawn into slot 3).
std::string showAll(CanvasSlots& slots, const std::vector<int>& numbers) {
    std::string seen;
    for (const int number : numbers) {
        const Page page = pageNumbered(number);
        const CanvasSlots::Choice choice = slots.slotFor(page);
        EXPECT_EQ(slots.page(choice.slot), page);
        if (!seen.empty()) seen += ' ';
        seen += std::to_string(choice.slot) + (choice.holdsPage ? "" : "*");
    }
    return seen;
}

struct SlotCase {
    const char* name;
    std::size_t count;
    std::vector<int> pages;
    const char* seen;
};

const SlotCase SlotCases[] = {
    {"the animation's round in eight: drawn once each, then only copied",
     8,
     {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 1},
     "0* 1* 2* 3* 4* 5* 0 1 2 3 4 5 0"},
    {"a round in exactly as many slots",
     6,
     {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6},
     "0* 1* 2* 3* 4* 5* 0 1 2 3 4 5"},
    {"the drawing's pages, then the round: the drawing's go first",
     8,
     {20, 21, 22, 23, 24, 1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6},
     "0* 1* 2* 3* 4* 5* 6* 7* 0* 1* 2* 5 6 7 0 1 2"},
    {"a page shown again is kept over one shown once", 2, {1, 2, 1, 3, 1, 4}, "0* 1* 0 1* 0 1*"},
    {"one slot: every new page drawn, the same page held", 1, {1, 1, 2, 2, 1}, "0* 0 0* 0 0*"},
    {"no slots asked for is one", 0, {1, 1}, "0* 0"},
    {"more than the most asked for is the most",
     100,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 1},
     "0* 1* 2* 3* 4* 5* 6* 7* 0* 1*"},
};

TEST(CanvasSlots, HoldThePagesShownLastAndGiveUpTheOldestFirst) {
    for (const SlotCase& c : SlotCases) {
        CanvasSlots slots(c.count);
        EXPECT_EQ(showAll(slots, c.pages), c.seen) << c.name;
    }
}

TEST(CanvasSlots, HoldTheMostAndNoneFewerThanOne) {
    EXPECT_EQ(CanvasSlots(0).count(), 1u);
    EXPECT_EQ(CanvasSlots(5).count(), 5u);
    EXPECT_EQ(CanvasSlots(100).count(), CanvasSlots::MostSlots);
}

TEST(CanvasSlots, TellApartPagesThatDifferInOneColourNumberAnywhere) {
    const Page plain{};
    for (const std::size_t at : {std::size_t{0}, std::size_t{255}, std::size_t{256},
                                 std::size_t{31'999}, plain.size() - 1}) {
        CanvasSlots slots(4);
        Page other = plain;
        other[at] = 1;
        EXPECT_FALSE(slots.slotFor(plain).holdsPage);
        const CanvasSlots::Choice choice = slots.slotFor(other);
        EXPECT_FALSE(choice.holdsPage) << "differing at " << at;
        EXPECT_EQ(choice.slot, 1u) << "differing at " << at;
        EXPECT_TRUE(slots.slotFor(plain).holdsPage) << "differing at " << at;
        EXPECT_TRUE(slots.slotFor(other).holdsPage) << "differing at " << at;
    }
}

}  // namespace
}  // namespace rays::test
