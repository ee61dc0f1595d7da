// rays for Windows: four wave rays of light-blue points, drawn bar by bar into
// six pages and then animated by showing the pages in turn, in a window.

#include <windows.h>

#include <shellapi.h>

#include <span>
#include <string>
#include <variant>
#include <vector>

#include "app/program.h"
#include "frontend/command_line.h"
#include "runtime/numeric.h"
#include "windows/console.h"
#include "windows/console_control.h"
#include "windows/standard_input.h"
#include "windows/wide_text.h"
#include "windows/windows_platform.h"

namespace {

constexpr rays::HelpNotes WindowsHelp{
    "save the picture on view as rays-YYYYMMDD-HHMMSS.png\n"
    "in the Pictures folder",
    "3221225786 (0xC000013A;\n"
    "cmd shows -1073741510) after Ctrl+C, Ctrl+Break or the console closed"};

// The command line as UTF-8, whatever the system's code page: the arguments
// as Windows hands them to a program that asks for them in UTF-16.
std::vector<std::string> arguments() {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) result.push_back(rays::utf8Text(wide[i]));
    if (wide) LocalFree(wide);
    if (result.empty()) result.emplace_back("rays");
    return result;
}

}  // namespace

int main() {
    rays::Console console;
    std::vector<std::string> texts = arguments();
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    const auto parsed = rays::parseCommandLine(std::span(argv.data(), argv.size()));
    if (const auto* error = std::get_if<rays::UsageError>(&parsed)) {
        console.writeError("rays: " + error->message +
                           "\nTry 'rays --help' for more information.\n");
        return rays::UsageStatus::Error;
    }
    const rays::CommandLine& line = std::get<rays::CommandLine>(parsed);
    // Another program's window to draw into is X11's (xscreensaver's); saying
    // so beats running as if it were there.
    if (line.action == rays::CommandLine::Action::RunDemo &&
        line.options.window.host != rays::HostWindow::Own) {
        console.writeError(
            "rays: --window-id is not available on Windows\n"
            "Try 'rays --help' for more information.\n");
        return rays::UsageStatus::Error;
    }
    switch (line.action) {
        case rays::CommandLine::Action::ShowHelp:
            console.write(rays::usageText(WindowsHelp));
            return rays::UsageStatus::Shown;
        case rays::CommandLine::Action::ShowVersion:
            console.write(rays::versionText(rays::numericPathName));
            return rays::UsageStatus::Shown;
        case rays::CommandLine::Action::RunDemo: break;
    }

    const rays::StandardInput input = rays::classifyStandardInput(GetStdHandle(STD_INPUT_HANDLE));
    int status = 0;
    {
        rays::WindowsPlatform platform(line.options, input);
        // A screensaver runs the program again after each round, in the
        // window still open.
        status = rays::runProgram(platform);
        while (platform.anotherRound()) status = rays::runProgram(platform);
        if (platform.endedFromOutside()) status = rays::ConsoleEndStatus;
    }
    rays::consoleProgramFinished();
    return status;
}
