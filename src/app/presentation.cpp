#include "app/presentation.h"

#include <cmath>

#include "input/keyboard.h"
#include "runtime/numeric.h"

namespace rays {

CountdownSteps countdownSteps(float frameDelay) {
    if (!(frameDelay > 0)) return 1;                            // at least one subtraction is made
    return static_cast<CountdownSteps>(std::ceil(frameDelay));  // exact in single as well
}

Platform::Clock::time_point countdownDeadline(Platform::Clock::time_point start,
                                              CountdownSteps steps) {
    using Clock = Platform::Clock;
    const auto stepTicks = static_cast<CountdownSteps>(
        std::chrono::duration_cast<Clock::duration>(CountdownStep).count());
    const Clock::time_point last = Clock::time_point::max();
    const auto room = static_cast<CountdownSteps>((last - start).count());
    if (steps > room / stepTicks) return last;
    return start + Clock::duration(static_cast<Clock::rep>(steps * stepTicks));
}

void countDown(Platform& platform, CountdownSteps steps) {
    platform.waitUntil(countdownDeadline(platform.now(), steps));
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
