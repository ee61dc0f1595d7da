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

std::variant<CommandLine, UsageError> parse(std::vector<std::string> words) {
    words.insert(words.begin(), "rays");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    return parseCommandLine(argv);
}

std::string joined(const std::vector<std::string>& words) {
    std::ostringstream out;
    out << "rays";
    for (const std::string& word : words) out << ' ' << word;
    return out.str();
}

struct AcceptedCase {
    std::vector<std::string> arguments;
    Action action;
    Screen screen;
    StartMode startMode;
    Scaling scaling;
    milliseconds drawDelay;
};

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
        const CommandLine* line = std::get_if<CommandLine>(&parsed);
        if (!line) {
            ADD_FAILURE() << "rejected: " << std::get<UsageError>(parsed).message;
            continue;
        }
        EXPECT_EQ(line->action, c.action);
        EXPECT_EQ(line->options.screen, c.screen);
        EXPECT_EQ(line->options.window.start, c.startMode);
        EXPECT_EQ(line->options.window.scaling, c.scaling);
        EXPECT_EQ(line->options.drawDelay.count(), c.drawDelay.count());
    }
}

struct RejectedCase {
    std::vector<std::string> arguments;
    const char* message;
};

const RejectedCase rejectedCases[] = {
    {{"foo"}, "unexpected argument 'foo'"},
    {{"--window", "foo"}, "unexpected argument 'foo'"},
    {{"--bogus"}, "unrecognized option '--bogus'"},
    {{"-x"}, "invalid option -- 'x'"},
    {{"-hx"}, "invalid option -- 'x'"},
    {{"--window=yes"}, "option '--window' doesn't allow an argument"},
    {{"--draw-delay"}, "option '--draw-delay' requires an argument"},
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

TEST(CommandLine, ParsingTwiceGivesTheSameAnswer) {
    // getopt keeps state between calls; a second parse must not see the first.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(std::holds_alternative<UsageError>(parse({"-x"})));
        const auto parsed = parse({"--terminal"});
        ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed));
        EXPECT_EQ(std::get<CommandLine>(parsed).options.screen, Screen::TerminalOnly);
    }
}

TEST(CommandLine, VersionIsTheProjects) {
    EXPECT_EQ(versionText("x87 extended arithmetic"),
              "rays " RAYS_VERSION " (x87 extended arithmetic)\n");
    EXPECT_STREQ(RAYS_VERSION, "1.1.0");
}

}  // namespace
}  // namespace rays::test
