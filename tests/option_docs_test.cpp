// rays(6) and the README tell the options and keys of --help's tables: every one of them,
// spelled the same ("-h, --help", "--draw-delay=MS", "F11, Alt+Enter"), in the same order,
// and no other. What each says of them is its own: the manual explains more than --help
// has room for, the README less.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "frontend/command_line.h"

namespace rays::test {
namespace {

std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(std::string(RAYS_SOURCE_DIR) + "/" + path);
    EXPECT_TRUE(in) << "cannot read " << path;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// The text a man page's font macro line shows: ".B Left arrow" is "Left arrow";
// ".BR \-h ", " \-\-help" alternates fonts between its words, which run together:
// "-h, --help".
std::string macroText(const std::string& line) {
    const std::size_t space = line.find(' ');
    const std::string macro = line.substr(0, space);
    const bool alternating = macro.size() == 3;
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (std::size_t i = space == std::string::npos ? line.size() : space + 1; i < line.size();
         ++i) {
        const char c = line[i];
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    std::string text;
    for (const std::string& w : words) text += (alternating || text.empty() ? "" : " ") + w;
    return replaced(text, "\\-", "-");
}

// The tags of the .TP paragraphs in the section called `section`.
std::vector<std::string> manPageTags(const std::string& section) {
    const auto lines = linesOf("doc/rays.6");
    std::vector<std::string> tags;
    bool inside = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(".SH ", 0) == 0) inside = lines[i] == ".SH " + section;
        if (inside && lines[i] == ".TP" && i + 1 < lines.size())
            tags.push_back(macroText(lines[i + 1]));
    }
    return tags;
}

// The first cells of the table under the README's heading `heading`, their code marks
// dropped and "F11 or Alt+Enter" read as "F11, Alt+Enter".
std::vector<std::string> readmeTableNames(const std::string& heading) {
    const auto lines = linesOf("README.md");
    std::vector<std::string> names;
    bool inside = false, pastHeader = false;
    for (const std::string& line : lines) {
        if (line.rfind("## ", 0) == 0) {
            inside = line == "## " + heading;
            continue;
        }
        if (!inside) continue;
        if (line.rfind("|", 0) != 0) {
            if (pastHeader) break;  // the end of the table
            continue;
        }
        if (line.rfind("|---", 0) == 0) {
            pastHeader = true;
            continue;
        }
        if (!pastHeader) continue;
        std::string cell = line.substr(1, line.find('|', 1) - 1);
        cell = replaced(cell, "`", "");
        cell = replaced(cell, " or ", ", ");
        cell.erase(0, cell.find_first_not_of(' '));
        cell.erase(cell.find_last_not_of(' ') + 1);
        names.push_back(cell);
    }
    return names;
}

std::vector<std::string> optionNames() {
    std::vector<std::string> names;
    for (const CommandLineOption& option : commandLineOptions())
        names.push_back(optionSpelling(option));
    return names;
}

std::vector<std::string> keyNames() {
    std::vector<std::string> names;
    for (const KeyHelp& key : helpKeys()) names.push_back(std::string(key.keys));
    return names;
}

TEST(OptionDocs, TheManualAndTheReadmeListTheOptionsOfTheTable) {
    const auto table = optionNames();
    EXPECT_EQ(manPageTags("OPTIONS"), table) << "rays(6), OPTIONS";
    EXPECT_EQ(readmeTableNames("Options"), table) << "README, Options";
}

TEST(OptionDocs, TheManualAndTheReadmeListTheKeysOfTheTable) {
    const auto table = keyNames();
    EXPECT_EQ(manPageTags("KEYS"), table) << "rays(6), KEYS";
    EXPECT_EQ(readmeTableNames("Keys"), table) << "README, Keys";
}

}  // namespace
}  // namespace rays::test
