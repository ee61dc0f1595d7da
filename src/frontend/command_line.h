#pragma once

#include <optional>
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

// What the options given so far ask for; checked as a whole at the end.
struct OptionRequest;

// Every option, in the order --help lists them. getopt_long's table and --help
// are made from it, and a test holds rays(6) and the README to it: an option is
// one entry, its handling included.
struct CommandLineOption {
    char shortName;              // '\0' for a long option only
    std::string_view longName;   // without its dashes
    std::string_view valueName;  // what it needs after '=', e.g. "MS"; empty: nothing
    std::string_view help;       // its description in --help; '\n' between lines
    // Takes the option in, with its value (null for none); returns what is wrong
    // with the value, if anything.
    std::optional<std::string> (*take)(OptionRequest& request, const char* value);
};

std::span<const CommandLineOption> commandLineOptions();

// The keys --help tells, in its order. "F11, Alt+Enter" are two keys that do
// one thing.
struct KeyHelp {
    std::string_view keys;
    std::string_view help;
};

std::span<const KeyHelp> helpKeys();

// An option as --help, rays(6) and the README spell it: "-h, --help",
// "--draw-delay=MS".
std::string optionSpelling(const CommandLineOption& option);

// Rows of --help: each label from column 3, its description from column 25 (on
// a line of its own when the label reaches that far); a '\n' in a description
// starts another line in the same column.
struct HelpRow {
    std::string label;
    std::string_view description;
};

std::string helpColumns(std::span<const HelpRow> rows);

// `arguments` is argv: the program's name first. Pure apart from getopt's own
// state, which it resets, so it may be called again.
std::variant<CommandLine, UsageError> parseCommandLine(std::span<char* const> arguments);

// A window id as xscreensaver gives it (0x and hexadecimal, or decimal).
bool parseWindowId(const char* text, unsigned long& id);
// With $XSCREENSAVER_WINDOW set, the program is a screensaver drawing into
// that window, unless --window-id named one.
std::optional<UsageError> takeScreensaverWindow(const char* variable, NativeOptions& options);

// What --help says that differs between the platforms: F12's line, where the
// pictures go (empty: the key table's own), and the exit status of an end asked
// from outside the demo.
struct HelpNotes {
    std::string_view screenshotHelp;
    std::string_view endedFromOutside;
};
inline constexpr HelpNotes LinuxHelp{"", "128 + N after signal N"};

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
