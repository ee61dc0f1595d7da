#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "frontend/native_options.h"

namespace rays {

// What the command line asks for, in the GNU style of getopt_long.
struct CommandLine {
    enum class Action { RunDemo, ShowHelp, ShowVersion };

    Action action = Action::RunDemo;
    NativeOptions options;
};

// What is wrong with a command line, as one line without the program's name.
struct UsageError {
    std::string message;
};

// `arguments` is argv: the program's name first. Pure apart from getopt's own
// state, which it resets, so it may be called again.
std::variant<CommandLine, UsageError> parseCommandLine(std::span<char* const> arguments);

// What --help says that differs between the platforms: where F12's pictures
// go, and the exit status of an end asked from outside the demo.
struct HelpNotes {
    std::string_view picturesFolder;
    std::string_view endedFromOutside;
};
inline constexpr HelpNotes LinuxHelp{"$XDG_PICTURES_DIR or the current directory",
                                     "128 + N after signal N"};

// The text of --help and of --version, each ending in a line break. The
// version names the arithmetic the build works the picture out with.
std::string usageText(const HelpNotes& notes = LinuxHelp);
std::string versionText(std::string_view arithmetic);

// Exit statuses of the command line's own outcomes, beside the demo's.
namespace UsageStatus {
inline constexpr int Shown = 0;
inline constexpr int Error = 2;
}  // namespace UsageStatus

}  // namespace rays
