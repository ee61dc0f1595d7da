// The command line as a table: arguments in, the options or the one-line
// error out.

#include "frontend/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace rays::test {
namespace {

using Action = CommandLine::Action;
using Screen = NativeOptions::Screen;
using std::chrono::milliseconds;

// Runs the parser on the given words as if typed after the program name. "rays" goes in front
// because getopt takes the first entry for the name and starts at the second. The parameter is a
// copy, so the parser gets writable characters without touching the tables. The insertion has to
// come before the pointers are taken, since it moves the strings and would leave the pointers
// dangling. The words die on return, so nothing in the result may point into them.
std::variant<CommandLine, UsageError> parse(std::vector<std::string> words) {
    words.insert(words.begin(), "rays");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    return parseCommandLine(argv);
}

// Spells a case as it would be typed, to label its failures. There is no quoting, so
// {"--draw-delay", "0"} reads "rays --draw-delay 0", and an empty list gives just "rays".
std::string joined(const std::vector<std::string>& words) {
    std::ostringstream out;
    out << "rays";
    for (const std::string& word : words) out << ' ' << word;
    return out.str();
}

// One accepted command line with its full outcome. Each row spells out the fields its arguments
// leave alone too, so an option that disturbs another's default shows up as a failure.
struct AcceptedCase {
    std::vector<std::string> arguments;
    Action action;
    Screen screen;
    StartMode startMode;
    Scaling scaling;
    milliseconds drawDelay;
};

// The first row, with no arguments, fixes the defaults. "--he" is accepted as an abbreviation of
// "--help". A request for help is answered even with a stray argument behind it, although a stray
// argument elsewhere is an error. Both ends of the delay's range, 0 and 60000, are allowed, and a
// value may follow "=" or stand as the next word. A closing "--" adds nothing.
const AcceptedCase acceptedCases[] = {
    {{},
     Action::RunDemo,
     Screen::WindowElseTerminal,
     StartMode::Windowed,
     Scaling::Fit,
     milliseconds(0)},
    {{"-h"},
     Action::ShowHelp,
     Screen::WindowElseTerminal,
     StartMode::Windowed,
     Scaling::Fit,
     milliseconds(0)},
    {{"--help"},
     Action::ShowHelp,
     Screen::WindowElseTerminal,
     StartMode::Windowed,
     Scaling::Fit,
     milliseconds(0)},
    {{"--he"},
     Action::ShowHelp,
     Screen::WindowElseTerminal,
     StartMode::Windowed,
     Scaling::Fit,
     milliseconds(0)},
    {{"-V"},
     Action::ShowVersion,
     Screen::WindowElseTerminal,
     StartMode::Windowed,
     Scaling::Fit,
     milliseconds(0)},
    {{"--version"},
     Action::ShowVersion,
     Screen::WindowElseTerminal,
     StartMode::Windowed,
     Scaling::Fit,
     milliseconds(0)},
    {{"-V", "-h"},
     Action::ShowHelp,
     Screen::WindowElseTerminal,
     StartMode::Windowed,
     Scaling::Fit,
     milliseconds(0)},
    {{"--help", "stray"},
     Action::ShowHelp,
     Screen::WindowElseTerminal,
     StartMode::Windowed,
     Scaling::Fit,
     milliseconds(0)},
    {{"--window"},
     Action::RunDemo,
     Screen::WindowOnly,
     StartMode::Windowed,
     Scaling::Fit,
     milliseconds(0)},
    {{"--terminal"},
     Action::RunDemo,
     Screen::TerminalOnly,
     StartMode::Windowed,
     Scaling::Fit,
     milliseconds(0)},
    {{"--fullscreen", "--integer-scale"},
     Action::RunDemo,
     Screen::WindowElseTerminal,
     StartMode::FullScreen,
     Scaling::WholeMultiples,
     milliseconds(0)},
    {{"--draw-delay=40"},
     Action::RunDemo,
     Screen::WindowElseTerminal,
     StartMode::Windowed,
     Scaling::Fit,
     milliseconds(40)},
    {{"--draw-delay", "0"},
     Action::RunDemo,
     Screen::WindowElseTerminal,
     StartMode::Windowed,
     Scaling::Fit,
     milliseconds(0)},
    {{"--draw-delay=60000", "--window"},
     Action::RunDemo,
     Screen::WindowOnly,
     StartMode::Windowed,
     Scaling::Fit,
     milliseconds(60000)},
    {{
         "--window",
         "--",
     },
     Action::RunDemo,
     Screen::WindowOnly,
     StartMode::Windowed,
     Scaling::Fit,
     milliseconds(0)},
};

TEST(CommandLine, AcceptedArgumentsGiveTheseOptions) {
    for (const AcceptedCase& c : acceptedCases) {
        SCOPED_TRACE(joined(c.arguments));
        const auto parsed = parse(c.arguments);
        // The pointer leads into `parsed`, which therefore has to stay a named variable for as
        // long as `line` is used.
        const CommandLine* line = std::get_if<CommandLine>(&parsed);
        // A rejected row is reported with the parser's own message and skipped, so the rows after
        // it still run. The variant has two alternatives, so when it isn't a CommandLine the error
        // can be fetched.
        if (!line) {
            ADD_FAILURE() << "rejected: " << std::get<UsageError>(parsed).message;
            continue;
        }
        EXPECT_EQ(line->action, c.action);
        EXPECT_EQ(line->options.screen, c.screen);
        EXPECT_EQ(line->options.window.start, c.startMode);
        EXPECT_EQ(line->options.window.scaling, c.scaling);
        // Comparing the counts makes a failure print plain numbers of milliseconds.
        EXPECT_EQ(line->options.drawDelay.count(), c.drawDelay.count());
    }
}

// Leaving the option out gives an empty optional, which is distinct from asking for "auto" by
// name. When the option is repeated the last one counts: kitty and then braille gives Braille.
TEST(CommandLine, TerminalGraphicsByNameElseUnsaid) {
    const struct {
        std::vector<std::string> arguments;
        std::optional<TerminalGraphics> expected;
    } cases[] = {
        {{}, std::nullopt},
        {{"--terminal-graphics=auto"}, TerminalGraphics::Auto},
        {{"--terminal-graphics", "kitty"}, TerminalGraphics::Kitty},
        {{"--terminal-graphics=sixel", "--terminal"}, TerminalGraphics::Sixel},
        {{"--terminal-graphics=kitty", "--terminal-graphics=braille"}, TerminalGraphics::Braille},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        const auto parsed = parse(c.arguments);
        // This has to stop the test on a rejection, because the std::get below would throw on the
        // other alternative.
        ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed));
        EXPECT_EQ(std::get<CommandLine>(parsed).options.terminalGraphics, c.expected);
    }
}

// One refused command line and the exact text expected, so rewording a message in the parser means
// changing its row here.
struct RejectedCase {
    std::vector<std::string> arguments;
    const char* message;
};

// An option is quoted as typed, so "--he=x" is reported as '--he' and not as '--help'. A bad
// letter spoils the whole line even after a good one, as in "-hx". "--draw-delay=" has a value, an
// empty one, and so gets the range message, while "--draw-delay" at the end lacks its argument.
// 60001 is the first number out of range, and the row of twenty nines exceeds 64 bits, so it
// checks that a huge number is refused and not wrapped into the range.
const RejectedCase rejectedCases[] = {
    {{"foo"}, "unexpected argument 'foo'"},
    {{"--window", "foo"}, "unexpected argument 'foo'"},
    {{"--bogus"}, "unrecognized option '--bogus'"},
    {{"-x"}, "invalid option -- 'x'"},
    {{"-hx"}, "invalid option -- 'x'"},
    {{"--window=yes"}, "option '--window' doesn't allow an argument"},
    {{"--he=x"}, "option '--he' doesn't allow an argument"},
    {{"--draw-delay"}, "option '--draw-delay' requires an argument"},
    {{"--terminal-graphics"}, "option '--terminal-graphics' requires an argument"},
    {{"--terminal-graphics=sixels"},
     "invalid terminal graphics 'sixels': give auto, kitty, sixel or braille"},
    // getopt moves arguments behind the options: the error names the option all the same.
    {{"foo", "--bogus"}, "unrecognized option '--bogus'"},
    {{"foo", "--window=1"}, "option '--window' doesn't allow an argument"},
    {{"foo", "--draw-delay"}, "option '--draw-delay' requires an argument"},
    {{"--window", "-xh"}, "invalid option -- 'x'"},
    {{"--draw-delay="}, "invalid draw delay '': give whole milliseconds from 0 to 60000"},
    {{"--draw-delay=-5"}, "invalid draw delay '-5': give whole milliseconds from 0 to 60000"},
    {{"--draw-delay=12ms"}, "invalid draw delay '12ms': give whole milliseconds from 0 to 60000"},
    {{"--draw-delay=1.5"}, "invalid draw delay '1.5': give whole milliseconds from 0 to 60000"},
    {{"--draw-delay=60001"}, "invalid draw delay '60001': give whole milliseconds from 0 to 60000"},
    {{"--draw-delay=99999999999999999999"},
     "invalid draw delay '99999999999999999999': give whole milliseconds from 0 to 60000"},
    {{"--window", "--terminal"}, "--window and --terminal cannot be given together"},
};

TEST(CommandLine, RejectedArgumentsGiveThisError) {
    for (const RejectedCase& c : rejectedCases) {
        SCOPED_TRACE(joined(c.arguments));
        const auto parsed = parse(c.arguments);
        const UsageError* error = std::get_if<UsageError>(&parsed);
        if (!error) {
            ADD_FAILURE() << "accepted, expected the error \"" << c.message << '"';
            continue;
        }
        EXPECT_EQ(error->message, c.message);
    }
}

// Goes through the parser's own option table, so an option added there is tested without a new row
// here.
TEST(CommandLine, EveryOptionWithoutAValueRefusesOneAlike) {
    for (const CommandLineOption& option : commandLineOptions()) {
        // An empty valueName marks an option that takes no value; the others would accept "=1" or
        // judge it by their own rules.
        if (!option.valueName.empty()) continue;
        const std::string name = "--" + std::string(option.longName);
        SCOPED_TRACE(name);
        const auto parsed = parse({name + "=1"});
        const UsageError* error = std::get_if<UsageError>(&parsed);
        ASSERT_TRUE(error) << "accepted";
        EXPECT_EQ(error->message, "option '" + name + "' doesn't allow an argument");
    }
}

// Labels are indented by two and descriptions start after 24 characters. "-h, --help" takes 2 +
// 10, so 12 spaces follow. "    --a-long-option=VALUE" takes 2 + 25 = 27, which is too long, so
// its description moves to the next line. A line break inside a description continues in the same
// column.
TEST(CommandLine, HelpColumnsPutEachDescriptionInColumn25) {
    const HelpRow rows[] = {
        {"-h, --help", "show this"},
        {"    --a-long-option=VALUE", "on a line of its own"},
        {"    --two", "first line\nsecond line"},
        {"F12", "a key"},
    };
    EXPECT_EQ(helpColumns(rows),
              "  -h, --help            show this\n"
              "      --a-long-option=VALUE\n"
              "                        on a line of its own\n"
              "      --two             first line\n"
              "                        second line\n"
              "  F12                   a key\n");
}

// Looks for each label with the line break and indent before it and a space or line break after
// it. Without these ends, a name that begins a longer one would be found in the longer one's line.
TEST(CommandLine, HelpTellsEveryOptionAndKeyOfTheTables) {
    const std::string help = usageText();
    for (const CommandLineOption& option : commandLineOptions()) {
        // A label too long for its column has the line to itself.
        const std::string label = (option.shortName ? "\n  " : "\n      ") + optionSpelling(option);
        EXPECT_TRUE(help.find(label + " ") != std::string::npos ||
                    help.find(label + "\n") != std::string::npos)
            << label;
    }
    // A key's label has to be followed by a space, so here a label that fills its column and loses
    // its description to the next line fails.
    for (const KeyHelp& key : helpKeys())
        EXPECT_NE(help.find("\n  " + std::string(key.keys) + " "), std::string::npos) << key.keys;
    // Written out by hand, so this one entry is checked even if it drops out of the key table.
    EXPECT_NE(help.find("\n  F11, Alt+Enter "), std::string::npos);
}

TEST(CommandLine, ParsingTwiceGivesTheSameAnswer) {
    // getopt keeps state between calls; a second parse must not see the first.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The refusal comes first so that the good parse follows one that ended in an error. In
        // the second round the refusal in turn follows a success.
        EXPECT_TRUE(std::holds_alternative<UsageError>(parse({"-x"})));
        const auto parsed = parse({"--terminal"});
        ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed));
        EXPECT_EQ(std::get<CommandLine>(parsed).options.screen, Screen::TerminalOnly);
    }
}

// RAYS_VERSION is joined to its neighbours by the preprocessor's rules for adjacent literals, so
// it has to be defined as a string literal. The text passed in appears in brackets after it.
TEST(CommandLine, VersionIsTheProjects) {
    EXPECT_EQ(versionText("x87 extended arithmetic"),
              "rays " RAYS_VERSION
              " (x87 extended arithmetic)\n"
              "Copyright (C) 2026 The rays developers\n"
              "License MIT: <https://opensource.org/license/mit>\n"
              "This is free software: you are free to change and redistribute it.\n"
              "There is NO WARRANTY, to the extent permitted by law.\n");
    // Pins the number itself, since the comparison above holds for whatever the macro says.
    // Raising the version means changing this line too.
    EXPECT_STREQ(RAYS_VERSION, "1.1.0");
}

}  // namespace
}  // namespace rays::test
