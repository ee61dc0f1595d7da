#include "app/presentation.h"

#include <cstdint>

#include "input/keyboard.h"
#include "runtime/numeric.h"

namespace rays {

CountdownSteps countdownSteps(float frameDelay) {
    if (!(frameDelay > 0)) return 1;  // at least one subtraction is made
    // Every frame takes this: below 2^63 the rounding up stays in the
    // processor's own conversions, with no library call. A single's whole
    // part is a single too, so the comparison is exact.
    if (frameDelay < 0x1p63f) {
        const auto whole = static_cast<std::uint64_t>(frameDelay);
        return whole + (static_cast<float>(whole) < frameDelay ? 1 : 0);
    }
    return static_cast<CountdownSteps>(frameDelay);  // a whole number already
}

Platform::Clock::time_point countdownDeadline(Platform::Clock::time_point start,
                                              CountdownSteps steps) {
    using Clock = Platform::Clock;
    // What is left of the clock fits 64 bits, so the division does too.
    const auto stepTicks = static_cast<std::uint64_t>(
        std::chrono::duration_cast<Clock::duration>(CountdownStep).count());
    const Clock::time_point last = Clock::time_point::max();
    const auto room = static_cast<std::uint64_t>((last - start).count());
    if (steps > room / stepTicks) return last;
    return start +
           Clock::duration(static_cast<Clock::rep>(static_cast<std::uint64_t>(steps) * stepTicks));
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
