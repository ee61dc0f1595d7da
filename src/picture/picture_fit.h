#pragma once

namespace rays {

// Where the picture goes in the window, in real (drawable) pixels. The 320 x 200 page comes
// from a screen mode with a 4:3 shape, each pixel 1.2 times as tall as it is wide, so the
// picture is shown as a 4:3 rectangle with black around it.
struct PictureRect {
    int x, y, width, height;

    friend constexpr bool operator==(const PictureRect&, const PictureRect&) = default;
};

// The largest 4:3 rectangle that fits a drawable of the given size, centred (an odd pixel of
// margin goes to the right or bottom). One side is the whole of the drawable; the other is
// the nearest whole number to the exact 4:3 length, which always still fits. Empty (0 x 0 at
// the origin) when either side of the drawable is 0 or less.
PictureRect fitPicture(int drawableWidth, int drawableHeight);

// The largest whole multiple of the 320 x 240 frame that fits a drawable of the given size,
// centred as fitPicture centres, so that every page pixel is the same whole number of screen
// pixels wide; black around it. A drawable too small for one frame gets fitPicture's
// rectangle instead, which is smaller than a frame but still the whole picture.
PictureRect fitPictureInWholeMultiples(int drawableWidth, int drawableHeight);

struct WindowSize {
    int width, height;

    friend constexpr bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The window's size when it opens: the largest whole multiple of 320 x 240 that fits within
// three quarters of the desktop's usable width and height, and at least 320 x 240 however
// small the desktop. A whole multiple fills the window with the picture, no border, and
// makes every page column the same whole number of screen pixels wide.
WindowSize openingWindowSize(int desktopWidth, int desktopHeight);

}  // namespace rays
