#include "frontend/command_line.h"

#include <getopt.h>

#include <charconv>
#include <vector>

namespace rays {

namespace {

enum LongOnly : int { Window = 1000, Terminal, FullScreen, IntegerScale, DrawDelay };

const option longOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"window", no_argument, nullptr, Window},
    {"terminal", no_argument, nullptr, Terminal},
    {"fullscreen", no_argument, nullptr, FullScreen},
    {"integer-scale", no_argument, nullptr, IntegerScale},
    {"draw-delay", required_argument, nullptr, DrawDelay},
    {nullptr, 0, nullptr, 0},
};

// A pause longer than this is surely a typing slip; it would leave the
// drawing looking stuck for hours.
constexpr long LongestDrawDelayMs = 60'000;

bool parseMilliseconds(const char* text, std::chrono::milliseconds& delay) {
    const std::string_view digits(text);
    long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || end != digits.data() + digits.size()) return false;
    if (value < 0 || value > LongestDrawDelayMs) return false;
    delay = std::chrono::milliseconds(value);
    return true;
}

}  // namespace

std::variant<CommandLine, UsageError> parseCommandLine(std::span<char* const> arguments) {
    // getopt_long permutes argv; work on a copy so the caller's stays as it was.
    std::vector<char*> argv(arguments.begin(), arguments.end());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(arguments.size());

    CommandLine line;
    NativeOptions& options = line.options;
    bool windowAsked = false, terminalAsked = false;
    optind = 0;  // glibc: start afresh, its internal state included
    opterr = 0;  // the errors are ours to word
    for (;;) {
        const int previous = optind == 0 ? 1 : optind;
        const int choice = getopt_long(argc, argv.data(), ":hV", longOptions, nullptr);
        if (choice == -1) break;
        const std::string given = previous < argc ? argv[static_cast<std::size_t>(previous)] : "";
        switch (choice) {
            case 'h': line.action = CommandLine::Action::ShowHelp; break;
            case 'V':
                if (line.action == CommandLine::Action::RunDemo)
                    line.action = CommandLine::Action::ShowVersion;
                break;
            case Window: windowAsked = true; break;
            case Terminal: terminalAsked = true; break;
            case FullScreen: options.window.start = StartMode::FullScreen; break;
            case IntegerScale: options.window.scaling = Scaling::WholeMultiples; break;
            case DrawDelay:
                if (!parseMilliseconds(optarg, options.drawDelay))
                    return UsageError{"invalid draw delay '" + std::string(optarg) +
                                      "': give whole milliseconds from 0 to " +
                                      std::to_string(LongestDrawDelayMs)};
                break;
            case ':':
                // BSD's getopt_long (mingw-w64's) reports an argument given to
                // an option that takes none here too; glibc's as an unknown one.
                if (given.find('=') == std::string::npos)
                    return UsageError{"option '" + given + "' requires an argument"};
                [[fallthrough]];
            default:
                if (optopt >= Window)
                    return UsageError{"option '" + given.substr(0, given.find('=')) +
                                      "' doesn't allow an argument"};
                if (optopt != 0 && given.rfind("--", 0) != 0)
                    return UsageError{"invalid option -- '" +
                                      std::string(1, static_cast<char>(optopt)) + "'"};
                return UsageError{"unrecognized option '" + given + "'"};
        }
    }
    if (line.action != CommandLine::Action::RunDemo) return line;
    if (optind < argc)
        return UsageError{"unexpected argument '" +
                          std::string(argv[static_cast<std::size_t>(optind)]) + "'"};
    if (windowAsked && terminalAsked)
        return UsageError{"--window and --terminal cannot be given together"};
    if (windowAsked) options.screen = NativeOptions::Screen::WindowOnly;
    if (terminalAsked) options.screen = NativeOptions::Screen::TerminalOnly;
    return line;
}

std::string usageText(const HelpNotes& notes) {
    return "Usage: rays [OPTION]...\n"
           "Draw four wave rays bar by bar, then animate them, in a window or, with no\n"
           "graphical display, inside the terminal.\n"
           "\n"
           "  -h, --help            show this help and exit\n"
           "  -V, --version         show the version and exit\n"
           "      --window          show the demo in a window or not at all\n"
           "      --terminal        show the demo inside the terminal, even with a display\n"
           "      --fullscreen      start the window full screen\n"
           "      --integer-scale   scale the window's picture by whole multiples only\n"
           "      --draw-delay=MS   pause MS milliseconds after each bar of the drawing\n"
           "\n"
           "Keys: Esc or Enter ends the demo; Left and Right change its speed;\n"
           "Enter while the rays are drawn starts the animation at once.\n"
           "F12 saves the picture on view as rays-YYYYMMDD-HHMMSS.png in\n" +
           std::string(notes.picturesFolder) +
           ".\n"
           "\n"
           "Exit status: 0 when the demo was ended, 1 after a run-time error,\n"
           "2 for a wrong command line, " +
           std::string(notes.endedFromOutside) + ".\n";
}

// The arithmetic is named too: a report from a user then says which of the
// two ways of working out the picture ran.
std::string versionText(std::string_view arithmetic) {
    return "rays " RAYS_VERSION " (" + std::string(arithmetic) + ")\n";
}

}  // namespace rays
