#include "frontend/command_line.h"

#include <getopt.h>

#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "frontend/recording_names.h"

namespace rays {

struct OptionRequest {
    CommandLine line;
    bool windowAsked = false;
    bool terminalAsked = false;
};

namespace {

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

using Taken = std::optional<std::string>;

// Drawing into another program's window makes the program that window's
// screensaver.
void drawInto(NativeOptions& options, HostWindow host, unsigned long id) {
    if (host == HostWindow::Given || options.window.host == HostWindow::Own) {
        options.window.host = host;
        options.window.hostId = id;
    }
    options.screensaver = true;
}

// getopt_long is given each longName.data(): a literal, so it ends in a NUL. A new
// option is one more entry: its names, its value, its line of --help, and a take
// that stores what it asks for in the request (checks that need the whole command
// line go at the end of parseCommandLine).
constexpr CommandLineOption Options[] = {
    {'h', "help", "", "show this help and exit",
     [](OptionRequest& request, const char*) -> Taken {
         request.line.action = CommandLine::Action::ShowHelp;
         return {};
     }},
    {'V', "version", "", "show the version and exit",
     [](OptionRequest& request, const char*) -> Taken {
         // Help, asked for too, wins whatever the order.
         if (request.line.action == CommandLine::Action::RunDemo)
             request.line.action = CommandLine::Action::ShowVersion;
         return {};
     }},
    {'\0', "window", "", "show the demo in a window or not at all",
     [](OptionRequest& request, const char*) -> Taken {
         request.windowAsked = true;
         return {};
     }},
    {'\0', "terminal", "", "show the demo inside the terminal, even with a display",
     [](OptionRequest& request, const char*) -> Taken {
         request.terminalAsked = true;
         return {};
     }},
    {'\0', "fullscreen", "", "start the window full screen",
     [](OptionRequest& request, const char*) -> Taken {
         request.line.options.window.start = StartMode::FullScreen;
         return {};
     }},
    {'\0', "integer-scale", "", "scale the window's picture by whole multiples only",
     [](OptionRequest& request, const char*) -> Taken {
         request.line.options.window.scaling = Scaling::WholeMultiples;
         return {};
     }},
    {'\0', "draw-delay", "MS", "pause MS milliseconds after each bar of the drawing",
     [](OptionRequest& request, const char* value) -> Taken {
         if (parseMilliseconds(value, request.line.options.drawDelay)) return {};
         return "invalid draw delay '" + std::string(value) +
                "': give whole milliseconds from 0 to " + std::to_string(LongestDrawDelayMs);
     }},
    {'\0', "terminal-graphics", "WAY",
     "draw in the terminal with auto (what it answers it\ncan show), kitty, sixel or braille; the "
     "default is\nRAYS_TERMINAL_GRAPHICS, else auto",
     [](OptionRequest& request, const char* value) -> Taken {
         request.line.options.terminalGraphics = parseTerminalGraphics(value);
         if (request.line.options.terminalGraphics) return {};
         return "invalid terminal graphics '" + std::string(value) +
                "': give auto, kitty, sixel or braille";
     }},
    {'\0', "record", "FILE", "record the picture into FILE (.png, .gif, .webm, ...)",
     [](OptionRequest& request, const char* value) -> Taken {
         if (!recordingNameAccepted(value))
             return "cannot record into '" + std::string(value) + "': " + recordingNameAdvice();
         request.line.options.recordTo = value;
         return {};
     }},
    {'\0', "screensaver", "",
     "run for ever, drawn again every minute; any key\nor a move of the pointer ends it",
     [](OptionRequest& request, const char*) -> Taken {
         request.line.options.screensaver = true;
         return {};
     }},
    {'\0', "window-id", "ID", "as a screensaver, draw into the X11 window ID",
     [](OptionRequest& request, const char* value) -> Taken {
         unsigned long id = 0;
         if (!parseWindowId(value, id))
             return "invalid window id '" + std::string(value) +
                    "': give it in decimal or as 0x and hexadecimal digits";
         drawInto(request.line.options, HostWindow::Given, id);
         return {};
     }},
    {'\0', "root", "", "as a screensaver, draw into the root window\n(or $XSCREENSAVER_WINDOW's)",
     [](OptionRequest& request, const char*) -> Taken {
         drawInto(request.line.options, HostWindow::Root, 0);
         return {};
     }},
};

constexpr KeyHelp Keys[] = {
    {"Enter",
     "while the rays are drawn, start the animation at once;\n"
     "during the animation, end the demo"},
    {"Esc", "during the animation, end the demo"},
    {"Left arrow", "slower: the frame delay doubles"},
    {"Right arrow", "faster: the frame delay halves, down to 1 ms"},
    {"F11, Alt+Enter", "full screen and back, in the window"},
    {"F10", "start or stop a recording, named as F12's pictures"},
    {"F12",
     "save the picture on view as rays-YYYYMMDD-HHMMSS.png\n"
     "in $XDG_PICTURES_DIR or the current directory"},
};

// What getopt_long returns for Options[i] given by its long name, whatever its
// short one: the choice then names its entry either way.
constexpr int FirstLongChoice = 1000;

// The column --help's descriptions start in, counted from 0.
constexpr std::size_t DescriptionColumn = 24;

const CommandLineOption* optionChosen(int choice) {
    if (choice >= FirstLongChoice &&
        choice < FirstLongChoice + static_cast<int>(std::size(Options)))
        return &Options[choice - FirstLongChoice];
    for (const CommandLineOption& option : Options)
        if (option.shortName != '\0' && option.shortName == choice) return &option;
    return nullptr;
}

}  // namespace

bool parseWindowId(const char* text, unsigned long& id) {
    // As xscreensaver writes it, 0x and hexadecimal digits, or in decimal.
    std::string_view digits(text ? text : "");
    int base = 10;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        digits.remove_prefix(2);
        base = 16;
    }
    unsigned long value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() ||
        value == 0)
        return false;
    id = value;
    return true;
}

std::optional<UsageError> takeScreensaverWindow(const char* variable, NativeOptions& options) {
    if (!variable || !*variable || options.window.host == HostWindow::Given) return std::nullopt;
    unsigned long id = 0;
    if (!parseWindowId(variable, id))
        return UsageError{"XSCREENSAVER_WINDOW is no window id: '" + std::string(variable) + "'"};
    drawInto(options, HostWindow::Given, id);
    return std::nullopt;
}

std::span<const CommandLineOption> commandLineOptions() { return Options; }

std::span<const KeyHelp> helpKeys() { return Keys; }

std::string optionSpelling(const CommandLineOption& option) {
    // Piece by piece: GCC 12 at -O3 misreads "--" + std::string(...) as an
    // overlapping copy (-Wrestrict).
    std::string text;
    if (option.shortName != '\0') {
        text += '-';
        text += option.shortName;
        text += ", ";
    }
    text += "--";
    text += option.longName;
    if (!option.valueName.empty()) {
        text += '=';
        text += option.valueName;
    }
    return text;
}

std::string helpColumns(std::span<const HelpRow> rows) {
    std::string text;
    for (const HelpRow& row : rows) {
        std::string line = "  " + row.label;
        if (line.size() + 2 > DescriptionColumn) {
            text += line + "\n";
            line.clear();
        }
        line.resize(DescriptionColumn, ' ');
        std::string_view rest = row.description;
        for (;;) {
            const std::size_t end = rest.find('\n');
            text += line;
            text += rest.substr(0, end);
            text += '\n';
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
            line.assign(DescriptionColumn, ' ');
        }
    }
    return text;
}

std::variant<CommandLine, UsageError> parseCommandLine(std::span<char* const> arguments) {
    // getopt_long permutes argv; work on a copy so the caller's stays as it was.
    std::vector<char*> argv(arguments.begin(), arguments.end());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(arguments.size());

    // ':' first: a missing value is told apart from an unknown option.
    std::string shortOptions = ":";
    std::vector<option> longOptions;
    for (std::size_t i = 0; i < std::size(Options); ++i) {
        const CommandLineOption& entry = Options[i];
        const bool takesValue = !entry.valueName.empty();
        if (entry.shortName != '\0') {
            shortOptions += entry.shortName;
            if (takesValue) shortOptions += ':';
        }
        longOptions.push_back({entry.longName.data(), takesValue ? required_argument : no_argument,
                               nullptr, FirstLongChoice + static_cast<int>(i)});
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});

    OptionRequest request;
    optind = 0;  // glibc: start afresh, its internal state included
    opterr = 0;  // the errors are ours to word
    for (;;) {
        const int choice =
            getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
        if (choice == -1) break;
        // After a long option, right or wrong, getopt has stepped past it: it is the word
        // before optind (not the one optind stood at before, which may be an argument that
        // getopt moves behind the options later).
        const std::string word = optind > 0 ? argv[static_cast<std::size_t>(optind - 1)] : "";
        const bool longOption = optopt == 0 || optopt >= FirstLongChoice;
        const CommandLineOption* chosen = optionChosen(choice);
        // BSD's getopt_long (mingw-w64's) reports a value given to a long
        // option that takes none as a missing one; glibc's as an unknown one.
        const bool valueGiven = longOption && word.find('=') != std::string::npos;
        if (choice == ':' && !valueGiven) {
            if (longOption) return UsageError{"option '" + word + "' requires an argument"};
            return UsageError{"option requires an argument -- '" +
                              std::string(1, static_cast<char>(optopt)) + "'"};
        }
        if (!chosen || choice == ':') {
            // optopt is the option that was given a value it does not take, none for a long
            // option unknown, or the letter of a short one unknown.
            if (optopt >= FirstLongChoice)
                return UsageError{"option '" + word.substr(0, word.find('=')) +
                                  "' doesn't allow an argument"};
            if (optopt == 0) return UsageError{"unrecognized option '" + word + "'"};
            return UsageError{"invalid option -- '" + std::string(1, static_cast<char>(optopt)) +
                              "'"};
        }
        if (auto wrong = chosen->take(request, optarg)) return UsageError{*wrong};
    }
    CommandLine& line = request.line;
    if (line.action != CommandLine::Action::RunDemo) return line;
    if (optind < argc)
        return UsageError{"unexpected argument '" +
                          std::string(argv[static_cast<std::size_t>(optind)]) + "'"};
    if (request.windowAsked && request.terminalAsked)
        return UsageError{"--window and --terminal cannot be given together"};
    if (request.windowAsked) line.options.screen = NativeOptions::Screen::WindowOnly;
    if (request.terminalAsked) line.options.screen = NativeOptions::Screen::TerminalOnly;
    return line;
}

std::string usageText(const HelpNotes& notes) {
    std::vector<HelpRow> options, keys;
    for (const CommandLineOption& option : Options)
        options.push_back(
            {(option.shortName != '\0' ? "" : "    ") + optionSpelling(option), option.help});
    for (const KeyHelp& key : Keys) {
        const bool screenshot = key.keys == "F12" && !notes.screenshotHelp.empty();
        keys.push_back({std::string(key.keys), screenshot ? notes.screenshotHelp : key.help});
    }
    return "Usage: rays [OPTION]...\n"
           "Draw four wave rays bar by bar, then animate them, in a window or, with no\n"
           "graphical display, inside the terminal.\n"
           "\n" +
           helpColumns(options) +
           "\n"
           "Keys:\n" +
           helpColumns(keys) +
           "\n"
           "Exit status: 0 when the demo was ended, 1 after a run-time error,\n"
           "2 for a wrong command line, " +
           std::string(notes.endedFromOutside) + ".\n";
}

// The arithmetic is named too: a report from a user then says which of the
// two ways of working out the picture ran. Then the copyright and the licence,
// in the GNU form.
std::string versionText(std::string_view arithmetic) {
    return "rays " RAYS_VERSION " (" + std::string(arithmetic) +
           ")\n"
           "Copyright (C) 2026 The rays developers\n"
           "License MIT: <https://opensource.org/license/mit>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace rays
