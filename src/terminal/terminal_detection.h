#pragma once

#include <chrono>
#include <string>

#include "terminal/terminal_replies.h"

namespace rays {

// Asks the terminal on standard output what it can show (`queries`, one of
// TerminalQueries and QueriesWithoutKitty)
// and reads its answers from standard input, which must be that terminal in
// raw mode, until DA1's answer comes, `patience` runs out (a terminal that
// answers nothing: braille then) or an end signal arrives. The bytes that
// were no answer, keys typed meanwhile, go into `typed`.
TerminalReplies askTerminal(std::string_view queries, std::string& typed,
                            std::chrono::milliseconds patience = std::chrono::milliseconds(500));

}  // namespace rays
