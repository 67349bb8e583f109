#include "platform/shell/shell.h"

#include <gtest/gtest.h>

#include "platform/dos/dos_fixture.h"

namespace {

using dos_test::DosMachine;
using machine::Machine;
using machine::Registers;

// A PC with the interpreter on its drive C:.
struct ShellMachine : DosMachine {
  ShellMachine() { shell::Install(*dos); }
  int Run(std::string_view commandLine) { return shell::Run(*dos, commandLine); }
};

dos::ProgramImage Program(std::function<void(Machine&, const dos::LoadedProgram&)> entry) {
  dos::ProgramImage image;
  image.name = "PROG";
  image.codeBytes = image.dataBytes = image.stackBytes = 0x100;
  image.entry = std::move(entry);
  return image;
}

// A program that stays resident at once.
dos::ProgramImage Tsr() {
  return Program([](Machine& m, const dos::LoadedProgram&) {
    Registers r;
    r.ax = 0x3100;
    r.dx = 0x10;
    m.Interrupt(dos::DosInt, r);
  });
}

void Exit(Machine& m, uint8_t code) {
  Registers r;
  r.ah(0x4C);
  r.al(code);
  m.Interrupt(dos::DosInt, r);
}

TEST(Shell, RunsACommandAndEndsWithItsExitCode) {
  ShellMachine d;
  std::string tail;
  d.dos->InstallProgram("C:\\PROG.EXE", Program([&](Machine& m, const dos::LoadedProgram& l) {
                          const auto& psp = m.memory().At<dos::Psp>({l.psp, 0});
                          tail = std::string(psp.tail, psp.tailLength);
                          Exit(m, 7);
                        }));
  EXPECT_EQ(d.Run("prog -c file"), 7);
  EXPECT_EQ(tail, " -c file") << "the rest of the line from the space after the name";
  EXPECT_EQ(d.Run("c:\\prog.exe"), 7) << "a full path";
}

TEST(Shell, AnUnknownCommandCannotStart) {
  ShellMachine d;
  EXPECT_EQ(d.Run("nothing"), shell::CannotStart);
  EXPECT_EQ(d.Row(0), "Bad command or file name");
}

// A resident program leaves the prompt on the screen; commands go on until EXIT.
TEST(Shell, APromptFollowsAResidentProgramUntilExit) {
  ShellMachine d;
  d.dos->InstallProgram("C:\\TSR.COM", Tsr());
  int runs = 0;
  d.dos->InstallProgram("C:\\PROG.EXE", Program([&](Machine& m, const dos::LoadedProgram&) {
                          ++runs;
                          Exit(m, 5);
                        }));
  d.host.Type("prog\rver\rexit\r");
  EXPECT_EQ(d.Run("tsr"), 5) << "EXIT ends with the last program's code";
  EXPECT_EQ(runs, 1);
  std::string screen = d.Screen();
  EXPECT_NE(screen.find("C:\\>prog\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("DOS Version 5.00"), std::string::npos) << screen;
  EXPECT_NE(screen.find("C:\\>exit\n"), std::string::npos) << screen;
}

// As DOS leaves the screen: a command's output, an empty line, the prompt; an empty line typed
// gives the prompt again at once; after CLS the prompt is at the top.
TEST(Shell, PromptsFollowAnEmptyLineAfterACommand) {
  ShellMachine d;
  d.dos->InstallProgram("C:\\TSR.COM", Tsr());
  d.host.Type("echo one\r\rver\rexit\r");
  d.Run("tsr");
  std::vector<std::string> rows;
  for (int r = 0; r < 10; ++r) rows.push_back(d.Row(r));
  EXPECT_EQ(rows, (std::vector<std::string>{"", "C:\\>echo one", "one", "", "C:\\>", "C:\\>ver", "",
                                            "DOS Version 5.00", "", "C:\\>exit"}));

  ShellMachine cleared;
  cleared.dos->InstallProgram("C:\\TSR.COM", Tsr());
  cleared.host.Type("echo x\rcls\rexit\r");
  cleared.Run("tsr");
  EXPECT_EQ(cleared.Row(0), "C:\\>exit") << cleared.Screen();
}

}  // namespace
