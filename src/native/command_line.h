#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "native/native_options.h"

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

// A window id as xscreensaver gives it (0x and hexadecimal, or decimal).
bool parseWindowId(const char* text, unsigned long& id);
// With $XSCREENSAVER_WINDOW set, the program is a screensaver drawing into
// that window, unless --window-id named one.
std::optional<UsageError> takeScreensaverWindow(const char* variable, NativeOptions& options);

// The text of --help and of --version, each ending in a line break. The
// version names the arithmetic the build works the picture out with.
std::string usageText();
std::string versionText(std::string_view arithmetic);

// Exit statuses of the command line's own outcomes, beside the demo's.
namespace UsageStatus {
inline constexpr int Shown = 0;
inline constexpr int Error = 2;
}  // namespace UsageStatus

}  // namespace rays
