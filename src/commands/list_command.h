#pragma once
#include <cstdint>
#include <string>

#include "commands/command_program.h"

namespace commands {

// /LIST [MORVEL's own arguments]: the events the main screen lists in its coming view, in the
// file's order, one line each, "date weekday text" as the main screen shows them, on handle 1
// as UTF-8. When handle 1 is a terminal and the environment has no NO_COLOR, today's and
// tomorrow's lines are in the main screen's colours for them.
uint8_t ListCommand(Mrvcmd& p);

// The escape sequence that sets a PC colour (0-15) as a terminal's foreground: the PC's colour
// index has red and blue the other way round from the terminal's.
std::string ForegroundSequence(uint8_t colour);
constexpr std::string_view PlainSequence = "\x1b[m";

}  // namespace commands
