// rays: four wave rays of light-blue points, drawn bar by bar into six pages
// and then animated by showing the pages in turn.

#include "app/program.h"
#include "native/native_platform.h"

int main() {
    rays::NativePlatform platform;
    return rays::runProgram(platform);
}
