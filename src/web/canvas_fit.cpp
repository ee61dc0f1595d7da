#include "web/canvas_fit.h"

#include <algorithm>

#include "seam/page.h"

namespace rays {

namespace {
// The 4:3 frame that 320 x 200 fills.
constexpr int FrameWidth = ScreenWidth;
constexpr int FrameHeight = ScreenWidth * 3 / 4;
}  // namespace

PictureRect fitCanvas(int stageWidth, int stageHeight) {
    const int multiple = std::min(stageWidth / FrameWidth, stageHeight / FrameHeight);
    if (stageWidth <= 0 || stageHeight <= 0 || multiple < 1)
        return fitPicture(stageWidth, stageHeight);
    const int width = multiple * FrameWidth;
    const int height = multiple * FrameHeight;
    return {(stageWidth - width) / 2, (stageHeight - height) / 2, width, height};
}

}  // namespace rays
