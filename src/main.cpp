// rays: four wave rays of light-blue points, drawn bar by bar into six pages
// and then animated by showing the pages in turn.

#include "app/program.h"
#include "native/native_platform.h"

int main() {
    rays::NativePlatform platform;
    const int status = rays::runProgram(platform);
    // Ended by a signal: the shell's convention, 128 + its number.
    return platform.endSignal() != 0 ? 128 + platform.endSignal() : status;
}
