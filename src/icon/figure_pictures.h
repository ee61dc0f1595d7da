#pragma once

#include <chrono>
#include <vector>

#include "picture/picture.h"
#include "seam/page.h"

namespace rays {

// What the program shows with no key pressed, once the rays are drawn: the animation's frames
// in the order shown and how long each stays, at the start speed.
struct ShownFigure {
    std::vector<Page> frames;
    std::chrono::milliseconds frameDelay{0};
};

// Runs the core as the program runs it, through the scripted platform: start-up, the whole
// figure set, then the presentation loop for one round of pages 1 to 6. Throws
// std::runtime_error when the run does not show what the pictures rely on.
ShownFigure showFigure();

// A page as a window shows it whose drawable is width x height: the window's own scaler, so a
// 960 x 720 picture is exactly what the window opens with on a 1280 x 1024 or a 1920 x 1080
// desktop.
Picture windowPicture(const Page& page, int width, int height);

// A square icon of size x size pixels: the meeting point of the rays, a quarter of the page's
// width across, each icon pixel the average of the picture it covers.
Picture iconPicture(const Page& page, int size);

}  // namespace rays
