// rays: four wave rays of light-blue points, drawn bar by bar into six pages
// and then animated by showing the pages in turn.

#include <cstdio>
#include <cstdlib>
#include <span>
#include <variant>

#include "app/program.h"
#include "frontend/command_line.h"
#include "native/native_platform.h"
#include "native/standard_streams.h"
#include "runtime/numeric.h"

namespace {

int reportUsageError(const rays::UsageError& error) {
    std::fprintf(stderr, "rays: %s\nTry 'rays --help' for more information.\n",
                 error.message.c_str());
    return rays::UsageStatus::Error;
}

int show(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 ? rays::UsageStatus::Shown : rays::ExitStatus::RunTimeError;
}

}  // namespace

int main(int argc, char** argv) {
    rays::openClosedStandardStreams();
    const auto parsed = rays::parseCommandLine(std::span(argv, static_cast<std::size_t>(argc)));
    if (const auto* error = std::get_if<rays::UsageError>(&parsed)) return reportUsageError(*error);
    rays::CommandLine line = std::get<rays::CommandLine>(parsed);
    if (const auto error =
            rays::takeScreensaverWindow(std::getenv("XSCREENSAVER_WINDOW"), line.options))
        return reportUsageError(*error);
    switch (line.action) {
        case rays::CommandLine::Action::ShowHelp: return show(rays::usageText());
        case rays::CommandLine::Action::ShowVersion:
            return show(rays::versionText(rays::numericPathName));
        case rays::CommandLine::Action::RunDemo: break;
    }

    // In another program's window the keys are that program's: standard
    // input is left alone, whatever it is.
    const rays::StandardInput input = line.options.window.host == rays::HostWindow::Own
                                          ? rays::takeStandardInput()
                                          : rays::StandardInput::Nothing;
    rays::NativePlatform platform(line.options, input);
    // A screensaver runs the program again after each round, in the picture
    // still open, rather than changing the demo itself.
    int status = rays::runProgram(platform);
    while (platform.anotherRound()) status = rays::runProgram(platform);
    // As a shell reports a program killed by the signal, though it ended in
    // order with the window closed and the terminal restored.
    if (const int signal = platform.endSignal()) return 128 + signal;
    return status;
}
