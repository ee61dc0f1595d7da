#pragma once

#include <vector>

#include "picture/picture_fit.h"
#include "seam/page.h"

namespace rays {

// Window rows [top, bottom).
struct RowSpan {
    int top, bottom;

    friend constexpr bool operator==(const RowSpan&, const RowSpan&) = default;
};

// The window rows of a picture at `rect` (the page's 200 rows scaled to its
// height, as PictureScaler scales them) that can differ between the picture
// of `before` and that of `after`, top to bottom, into `spans`. A window row
// takes its colours only from the page rows it covers, so it can differ only
// where one of those does. Spans fewer than `gap` rows apart are joined: a
// copy of a few more rows costs less than another copy.
void changedRows(const Page& before, const Page& after, PictureRect rect, int gap,
                 std::vector<RowSpan>& spans);

}  // namespace rays
