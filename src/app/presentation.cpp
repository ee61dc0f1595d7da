#include "app/presentation.h"

#include <cmath>

#include "input/keyboard.h"
#include "runtime/numeric.h"

namespace rays {

CountdownSteps countdownSteps(float frameDelay) {
    if (!(frameDelay > 0)) return 1;  // at least one subtraction is made
    return static_cast<CountdownSteps>(std::ceil(Real{frameDelay}));
}

void countDown(Platform& platform, CountdownSteps steps) {
    auto deadline = platform.now();
    for (CountdownSteps step = 0; step < steps; ++step) {
        deadline += CountdownStep;
        platform.waitUntil(deadline);
    }
}

void applySpeedKeys(Demo& demo) {
    DemoState& state = demo.state;
    const float delayBefore = state.frameDelay;
    state.keyBuffer = pollKey(demo.platform);
    // The speed keys are tested by the second character alone, "K" (75) for
    // Left and "M" (77) for Right: the scan codes of the arrows. Doubling
    // past the single range is error 6, raised by the store.
    if (state.keyBuffer.charAt(2) == KeyString::ordinary(scan::Left))
        state.frameDelay = store(Real{state.frameDelay} * 2);
    if (state.keyBuffer.charAt(2) == KeyString::ordinary(scan::Right))
        state.frameDelay = store(Real{state.frameDelay} / 2);
    if (state.keyBuffer == keys::Esc) endProgram();
    if (state.frameDelay < 1) state.frameDelay = 1;
    if (state.frameDelay != delayBefore) demo.platform.frameDelayChanged(state.frameDelay);
    countDown(demo.platform, countdownSteps(state.frameDelay));
}

void runPresentation(Demo& demo) {
    DemoState& state = demo.state;
    state.drawPage = 1;
    demo.platform.frameDelayChanged(state.frameDelay);
    for (;;) {
        demo.display.copyPage(toInteger16(Real{state.drawPage}), 0);
        applySpeedKeys(demo);
        state.drawPage = store(Real{state.drawPage} + 1);
        if (state.drawPage > 6) state.drawPage = 1;
        if (pollKey(demo.platform) == keys::Enter) endProgram();
    }
}

}  // namespace rays
