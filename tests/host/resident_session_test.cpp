// A session whose program stays resident goes on at the interpreter's prompt: the commands typed
// there run (the companions too, all on drive C:), EXIT ends the session with the
// interpreter's status, and what the PC's screen holds is printed at the end, headless and in
// a terminal alike.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "convert/mrvconv.h"
#include "host/guest/dos_program.h"
#include "host/headless/script_host.h"
#include "host/pty.h"
#include "host/session.h"
#include "hotkeys/mrvkeys.h"
#include "platform/dos/dos_fixture.h"
#include "platform/dos/interrupts.h"
#include "start/start_program.h"

namespace host {
namespace {

using namespace std::chrono_literals;
using dos_test::ReadHostFile;
using dos_test::TempFolder;
using dos_test::WriteHostFile;

constexpr uint8_t ResidentCode = 5;

// A program that stays resident at once with exit code 5, as `morvel -c` will.
dos::ProgramImage Resident() {
  dos::ProgramImage image;
  image.name = "TSR";
  image.codeBytes = image.dataBytes = image.stackBytes = 0x100;
  image.entry = [](machine::Machine& m, const dos::LoadedProgram&) {
    machine::Registers r;
    r.ah(0x31);
    r.al(ResidentCode);
    r.dx = 0x10;
    m.Interrupt(dos::DosInt, r);
  };
  return image;
}

int RunResident(machine::Machine& m, const Options& options) {
  return RunOnDos(m, options, "TSR",
                  {{"TSR", Resident()},
                   {"MORVEL", morvel::Image()},
                   {"MRVKEYS", hotkeys::Image()},
                   {"MRVCONV", convert::Image()}});
}

const EntryPoint ResidentEntry{"tsr", "", RunResident};

struct HeadlessCase {
  const char* intent;
  const char* keys;
  int status;
  std::vector<std::string> shown;  // in this order in the screen prints
};

TEST(ResidentSession, HeadlessTheMachineGoesOnAtThePromptUntilExit) {
  const std::vector<HeadlessCase> cases = {
      {"EXIT ends with the exit code of the last program, the resident one",
       "\"echo hi\" ENTER \"exit\" ENTER",
       ResidentCode,
       {"C:\\>echo hi\nhi\n\nC:\\>exit\n"}},
      {"MRVCONV runs at the prompt",
       "\"mrvconv\" ENTER \"exit\" ENTER",
       0,
       {"Cannot find MRVARC.EVT in this directory", "C:\\>exit"}},
      {"so does MRVKEYS",
       "\"mrvkeys\" ENTER ALT-K ENTER \"y\" \"exit\" ENTER",
       0,
       {"Your HotKey configuration file for MORVEL has been created.", "C:\\>exit"}},
      {"and MORVEL, whose visit puts the prompt's screen back",
       "\"morvel\" ENTER SNAP ESC \"dir\" ENTER \"exit\" ENTER",
       0,
       {"03/15/1994 Tue Dentist", "--", "C:\\>morvel", "C:\\>dir", " Directory of C:\\", "C:\\>exit"}},
      {"a script that ends at the prompt ends the machine there",
       "\"echo hi\" ENTER",
       ScriptHost::ScriptEndStatus,
       {"C:\\>echo hi\nhi\n\nC:\\>\n\n", "--"}},
  };
  for (const HeadlessCase& c : cases) {
    TempFolder drive;
    WriteHostFile(drive.path() / "COMEVENT", "14\r\n03/15/1994\r\nTue Dentist\r\n");
    ::testing::internal::CaptureStdout();
    int status = RunSession(ResidentEntry, {"--drive-c", drive.path().string(), "--date", "1994-03-15",
                                            "--keys", c.keys, "--screen"});
    std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, c.status) << c.intent;
    size_t at = 0;
    for (const std::string& text : c.shown) {
      at = printed.find(text, at);
      ASSERT_NE(at, std::string::npos) << c.intent << ": missing or out of order: " << text << "\n"
                                       << printed;
    }
    if (std::string(c.keys).find("mrvkeys") != std::string::npos) {
      EXPECT_EQ(ReadHostFile(drive.path() / "MRVHOTK.CFG"), "0825\r\nALT-K\r\n") << c.intent;
    }
  }
}

// In a terminal: the prompt is drawn, typed commands run, EXIT gives the terminal back and the
// PC's screen is printed on the normal screen.
TEST(ResidentSession, InATerminalThePromptGoesOnUntilExit) {
  testing::Pty pty;
  ASSERT_TRUE(pty.Ok());
  pty.SetSize(80, 25);
  TempFolder drive;
  int printed[2];
  ASSERT_EQ(pipe(printed), 0);
  pid_t child = fork();
  if (child == 0) {
    alarm(20);  // a session that never ends is killed, and the test fails
    setsid();
    int tty = ::open(pty.Path(), O_RDWR);  // the pty becomes this session's terminal
    if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) _exit(98);
    dup2(printed[1], STDOUT_FILENO);
    ::close(printed[0]);
    int status = RunSession(ResidentEntry, {"--drive-c", drive.path().string(), "--date", "1994-03-15"});
    std::fflush(stdout);
    _exit(status);
  }
  ::close(printed[1]);
  std::string sent;
  auto waitFor = [&](const std::string& text) {
    for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
      sent += pty.Read(20);
      if (sent.find(text) != std::string::npos) return true;
    }
    return false;
  };
  ASSERT_TRUE(waitFor("\x1b[?1049h")) << "the terminal taken over";
  pty.Type("\x1b[?62;22c");  // the start-up query answered, as a terminal without the kitty protocol
  EXPECT_TRUE(waitFor("C:\\>")) << "the prompt drawn";
  pty.Type("echo IN-A-TERMINAL\r");  // no blanks: the drawing skips blank cells that stay blank
  EXPECT_TRUE(waitFor("IN-A-TERMINAL"));
  pty.Type("exit\r");
  int status = 0;
  std::thread drain([&] { pty.Drain(1s); });
  waitpid(child, &status, 0);
  drain.join();
  std::string left;
  char buf[4096];
  for (ssize_t n; (n = ::read(printed[0], buf, sizeof buf)) > 0;) left.append(buf, size_t(n));
  ::close(printed[0]);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), ResidentCode);
  EXPECT_NE(left.find("C:\\>echo IN-A-TERMINAL\nIN-A-TERMINAL\n\nC:\\>exit\n"), std::string::npos) << left;
  EXPECT_TRUE(pty.ModesAsAtStart()) << "the terminal restored";
}

}  // namespace
}  // namespace host
