/*
 * Runs the table row whose word equals the first word of the command line and ends the program
 * with that row's exit code; any other word gets a usage line and UsageExitCode.
 */
#include "commands/mrvcmd.h"

#include <string>

#include "commands/command_io.h"
#include "commands/ics_command.h"
#include "commands/list_command.h"
#include "commands/notify_command.h"
#include "platform/runtime/exit_chain.h"
#include "platform/runtime/program_decl.h"

namespace commands {

namespace {

constexpr CommandRow Table[] = {
    {"/LIST", ListCommand},
    {"/NOTIFY", NotifyCommand},
    {"/EXPORT", ExportCommand},
    {"/IMPORT", ImportCommand},
};

void RunMrvcmd(Mrvcmd& p) {
  std::string word = TakeCommandWord(p);
  for (const CommandRow& row : Table) {
    if (row.word != word) continue;
    uint8_t code = row.run(p);
    Flush(p);
    rt::Halt(p, code);
  }
  // Built from the table, so a new row shows up by itself: "... names a command: /LIST /NOTIFY
  // /EXPORT /IMPORT".
  std::string usage(UsageText);
  for (const CommandRow& row : Table) usage += " " + std::string(row.word);
  Complain(p, usage);
  rt::Halt(p, UsageExitCode);
}

}  // namespace

// The span views static storage and stays valid throughout the run.
std::span<const CommandRow> CommandTable() {
  return Table;
}

dos::ProgramImage Image() {
  return rt::DeclareProgram<CommandData, Mrvcmd>(
      "MRVCMD", {.codeBytes = 0x1000, .stackBytes = 0x4000, .heapMinBytes = 0x4000, .heapMaxBytes = 0xA0000},
      RunMrvcmd);
}

}  // namespace commands
