#include "terminal/page_memo.h"

#include <gtest/gtest.h>

#include "random_page.h"

namespace rays {
namespace {

// The memo knows a page by its stamp or by its colours, and never takes one
// page for another: not when a stamp arrives with a page it has not seen, and
// not when the page a stamp named has given way to another.
TEST(PageMemo, KnowsAPageByItsStampOrItsColoursAndNeverByAStaleStamp) {
    const Page a = test::randomPage(1), b = test::randomPage(2), c = test::randomPage(3);
    PageMemo memo(2);
    const auto first = memo.find(a, 11);
    EXPECT_TRUE(first.fresh);

    // The same colours: unstamped, under the stamp seen, under a new one.
    struct Case {
        const char* what;
        PageStamp stamp;
    };
    for (const Case& look :
         {Case{"no stamp", NoStamp}, Case{"its stamp", 11}, Case{"a new one", 12}}) {
        const auto again = memo.find(a, look.stamp);
        EXPECT_FALSE(again.fresh) << look.what;
        EXPECT_EQ(again.id, first.id) << look.what;
    }

    // A stamp not seen, with other colours, is a new page.
    const auto other = memo.find(b, 21);
    EXPECT_TRUE(other.fresh);
    EXPECT_NE(other.id, first.id);

    // Two slots: c takes the place of a, seen longest ago. a's stamps now
    // name nothing kept, so a comes back as a new page, not as c.
    const auto third = memo.find(c, 31);
    EXPECT_TRUE(third.fresh);
    EXPECT_EQ(third.evicted, first.id);
    const auto back = memo.find(a, 12);
    EXPECT_TRUE(back.fresh);
    EXPECT_NE(back.id, third.id);

    // After a clear no stamp is trusted either.
    memo.clear();
    EXPECT_TRUE(memo.find(a, 12).fresh);
}

}  // namespace
}  // namespace rays
