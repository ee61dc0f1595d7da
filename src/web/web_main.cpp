// rays in a web page: the same program as on the desktop, run again after each end.

#include <emscripten.h>

#include <chrono>
#include <optional>

#include "app/program.h"
#include "web/web_platform.h"

namespace {

// JavaScript, not C++: left as written.
// clang-format off
EM_JS(int, raysWaitStrategyAsked, (), {
    return {nested: 1, frame: 2}[raysPage.waitStrategy] || 0;
});
EM_JS(int, raysScreensaverAsked, (), { return raysPage.screensaver ? 1 : 0; });
EM_JS(int, raysScreensaverRoundAsked, (), { return raysPage.screensaverRoundMs | 0; });
// clang-format on

rays::WaitStrategy waitStrategy() {
    switch (raysWaitStrategyAsked()) {
        case 1: return rays::WaitStrategy::NestedTimer;
        case 2: return rays::WaitStrategy::NextFrame;
        default: return rays::WaitStrategy::TimerThenMessage;
    }
}

}  // namespace

int main() {
    // The page may be asked for another way of waiting (?wait=nested or ?wait=frame), to
    // measure it against the default.
    // ?screensaver runs it round after round, as the desktop's --screensaver does.
    std::optional<std::chrono::milliseconds> round;
    if (const int asked = raysScreensaverRoundAsked(); asked > 0)
        round = std::chrono::milliseconds(asked);
    static rays::WebPlatform platform(waitStrategy(), raysScreensaverAsked() != 0, round);
    for (;;) {
        rays::runProgram(platform);
        if (platform.anotherRound()) continue;
        platform.awaitAnotherRun();
    }
}
