// rays in a web page: the same program as on the desktop, run again after each end.

#include <emscripten.h>

#include "app/program.h"
#include "web/web_platform.h"

namespace {

EM_JS(int, raysAsksForMessageWake, (), { return raysPage.waitStrategy === 'nested' ? 0 : 1; });

}  // namespace

int main() {
    // The page may be asked for the other way of waiting (?wait=nested), to measure it.
    static rays::WebPlatform platform(raysAsksForMessageWake() != 0
                                          ? rays::WaitStrategy::TimerThenMessage
                                          : rays::WaitStrategy::NestedTimer);
    for (;;) {
        rays::runProgram(platform);
        platform.awaitAnotherRun();
    }
}
