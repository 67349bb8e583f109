#pragma once
// MRVCMD: MORVEL's commands for a Linux user's day, a DOS program of ours that links MORVEL's
// own layers, so that the event file's format, its scrambling and the series have one home.
// Its first word names the command; the rest of the command line is the command's (MORVEL's
// own arguments for those that open the event file: FILE, -u, -0, -1, read as MORVEL reads
// them). Standard input and output are handles 0 and 1, which the host binds to Linux's.
#include <cstdint>
#include <span>
#include <string_view>

#include "commands/command_program.h"
#include "platform/dos/programs.h"

namespace commands {

// One command: its word, in upper case ("/LIST"), and what runs it, giving the exit code.
struct CommandRow {
  std::string_view word;
  uint8_t (*run)(Mrvcmd& p);
};

// Every command, one row each.
std::span<const CommandRow> CommandTable();

// A first word that names no command (or none at all): this text on handle 2, and this code.
constexpr std::string_view UsageText = "MRVCMD: the first word names a command:";
constexpr uint8_t UsageExitCode = 2;

// The program as it is installed on drive C:.
dos::ProgramImage Image();

}  // namespace commands
