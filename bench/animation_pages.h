#pragma once

#include <memory>
#include <vector>

#include "app/start_up.h"
#include "scripted/scripted_platform.h"

namespace rays {

// Pages 1 to 6 as the program leaves them when the drawing is over: the animation shows them
// in turn, so they are what a refresh, an encoder or a recording has to follow.
inline const std::vector<Page>& animationPages() {
    static const std::vector<Page> pages = [] {
        ScriptedPlatform platform;
        auto demo = std::make_unique<Demo>(platform);
        startUp(*demo);
        drawFigureSet(*demo);
        std::vector<Page> drawn;
        for (int number = 1; number <= 6; ++number) drawn.push_back(demo->display.page(number));
        return drawn;
    }();
    return pages;
}

}  // namespace rays
