#include "windows/changed_rows.h"

#include <cstdint>
#include <cstring>

namespace rays {

namespace {
// Output row i of `height` covers page rows [i * 200 / height, (i + 1) * 200
// / height), so page row r is covered by output rows floor(r * height / 200)
// up to ceil((r + 1) * height / 200) - 1: whether the scaler weights them (a
// block boundary inside a row) or takes the row under each centre (below
// twice the size).
int firstRowShowing(int pageRow, int height) {
    return static_cast<int>(static_cast<long long>(pageRow) * height / ScreenHeight);
}
int rowAfterLastShowing(int pageRow, int height) {
    const long long end = static_cast<long long>(pageRow + 1) * height;
    return static_cast<int>((end + ScreenHeight - 1) / ScreenHeight);
}

// A row's 320 bytes as 40 words, all of them: a loop the compiler makes a few
// vector instructions, where memcmp would be a call (under Wine, one that
// compares a word at a time).
bool rowsDiffer(const std::uint8_t* a, const std::uint8_t* b) {
    static_assert(ScreenWidth % 8 == 0);
    std::uint64_t differ = 0;
    for (int i = 0; i < ScreenWidth; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        differ |= x ^ y;
    }
    return differ != 0;
}
}  // namespace

void changedRows(const Page& before, const Page& after, PictureRect rect, int gap,
                 std::vector<RowSpan>& spans) {
    spans.clear();
    if (rect.width <= 0 || rect.height <= 0) return;
    for (int row = 0; row < ScreenHeight;) {
        const auto differs = [&](int r) {
            const std::size_t at = static_cast<std::size_t>(r) * ScreenWidth;
            return rowsDiffer(&before[at], &after[at]);
        };
        if (!differs(row)) {
            ++row;
            continue;
        }
        int last = row;
        while (last + 1 < ScreenHeight && differs(last + 1)) ++last;
        const RowSpan span{rect.y + firstRowShowing(row, rect.height),
                           rect.y + rowAfterLastShowing(last, rect.height)};
        if (!spans.empty() && span.top - spans.back().bottom < gap)
            spans.back().bottom = span.bottom;
        else
            spans.push_back(span);
        row = last + 1;
    }
}

}  // namespace rays
