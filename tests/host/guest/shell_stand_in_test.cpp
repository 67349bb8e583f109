// The PC's side of `morvel --over-shell`: the stand-in for the user's shell starts MORVEL
// resident, idles in key polls while a scripted "shell" lives, lets the hot key bring MORVEL's
// main screen up over it and puts its screen back, and once the shell has ended unloads MORVEL
// and ends with the shell's status.
#include "host/guest/shell_stand_in.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/headless/key_script.h"
#include "host/headless/script_host.h"
#include "platform/bios/bda.h"
#include "platform/bios/bios.h"
#include "platform/bios/interrupts.h"
#include "platform/dos/interrupts.h"
#include "platform/dos/memory_blocks.h"
#include "resident/resident_pc.h"
#include "start/start_program.h"

namespace host {
namespace {

using bios::ScanFate;
using resident_test::ScreenOf;
using resident_test::ScreenState;

constexpr int ShellStatus = 7;
constexpr uint16_t FirstMcb = 0x00F0;

// The key script, then a shell that lives on without keys: once the script is used up, a key
// poll finds nothing (where a plain ScriptHost would stop the machine), so the stand-in goes on
// to ask whether the shell has ended. A wait for a key still ends the machine then.
class ScriptThenIdle : public machine::HostLink {
 public:
  ScriptThenIdle(std::string_view keys, std::function<void()> snapshot)
      : script_(ParseKeyScript(keys).items, std::move(snapshot)) {}
  void Await(machine::Machine& m, machine::WaitKind kind) override {
    if (kind == machine::WaitKind::KeyPoll && script_.Finished()) return;
    script_.Await(m, kind);
  }
  void Poll(machine::Machine& m) override { script_.Poll(m); }
  bool Finished() const { return script_.Finished(); }

 private:
  ScriptHost script_;
};

// The real shell, scripted: it ends with ShellStatus once the key script is used up. What the PC
// showed at MORVEL's start and at the shell's end is kept.
class FakeShell : public StandInLink {
 public:
  explicit FakeShell(const ScriptThenIdle* host) : host_(host) {}
  void Started(machine::Machine& m, bool stayedResident) override {
    started.push_back(stayedResident);
    atStart = ScreenOf(m);
  }
  std::optional<int> ShellEnded(machine::Machine& m) override {
    ++asked;
    if (host_ && !host_->Finished()) return std::nullopt;
    atEnd = ScreenOf(m);
    const machine::Memory& mem = m.memory();
    bufferEmptyAtEnd = mem.Word(bios::bda::KeyBufferHead) == mem.Word(bios::bda::KeyBufferTail);
    return ShellStatus;
  }

  std::vector<bool> started;
  ScreenState atStart, atEnd;
  bool bufferEmptyAtEnd = false;
  int asked = 0;

 private:
  const ScriptThenIdle* host_;
};

std::string Row(const machine::Machine& m, int row) {  // from 1, trailing blanks dropped
  std::string s;
  for (int c = 0; c < resident_test::Columns; ++c)
    s.push_back(char(m.memory().Byte({resident_test::ColourText, uint16_t(((row - 1) * 80 + c) * 2)})));
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

std::string Text(const machine::Machine& m) {
  std::string all;
  for (int r = 1; r <= resident_test::Rows; ++r) all += Row(m, r) + "\n";
  return all;
}

int BlocksOwnedBy(const machine::Machine& m, const std::string& name) {
  auto blocks = dos::mcb::Walk(m.memory(), FirstMcb);
  EXPECT_TRUE(blocks.ok()) << "the memory control blocks are broken";
  int count = 0;
  for (const auto& b : blocks.value) {
    if (b.owner == dos::mcb::FreeOwner) continue;
    const auto& owner = m.memory().At<dos::mcb::Mcb>({uint16_t(b.owner - 1), 0});
    if (std::string(owner.name, strnlen(owner.name, 8)) == name) ++count;
  }
  return count;
}

// A machine as a session boots it, with a temporary drive C: holding an event for today.
struct OverShellPc {
  explicit OverShellPc(machine::Config config = {}) : m(config) {
    bios::InstallBios(m);
    dos_test::WriteHostFile(drive.path() / "COMEVENT", "14 \r\n03/15/1994\r\nTue Dentist\r\n");
    options.driveC = drive.path().string();
    options.date = Date{1994, 3, 15};
  }
  int Run(const std::vector<DosProgram>& programs, const std::vector<std::string>& morvelArgs,
          machine::HostLink& host, StandInLink& link) {
    m.SetHost(&host);
    int status = RunOverShell(m, options, programs, morvelArgs, link);
    m.SetHost(nullptr);
    return status;
  }

  dos_test::TempFolder drive;
  machine::Machine m;
  Options options;
};

const std::vector<DosProgram> MorvelOnly() {
  return {{"MORVEL", morvel::Image()}};
}

struct VisitCase {
  const char* intent;
  std::vector<std::string> morvelArgs;
  machine::Config config;
  const char* installLine;
};

TEST(ShellStandIn, TheHotKeyPopsMorvelUpOverTheShellAndTheShellsEndUnloadsIt) {
  machine::Config withXms;
  withXms.xmsKb = 1024;
  const std::vector<VisitCase> cases = {
      {"a conventional install", {"-c"}, {}, "MORVEL is being installed as a conventional TSR."},
      {"a swapping install, swapped to XMS while the shell runs",
       {"-s"},
       withXms,
       "MORVEL is being installed as a swapping TSR."},
  };
  // Serials 1-4: the hot key's chord; 5-6: ESC in the main screen; 7-8: a key typed at the shell.
  const char* keys = "+CTRL +LSHIFT -LSHIFT -CTRL SNAP ESC \"a\"";
  const std::vector<ScanFate> fates = {ScanFate::SeenByBios, ScanFate::NotSeenByBios, ScanFate::SeenByBios,
                                       ScanFate::SeenByBios, ScanFate::SeenByBios,    ScanFate::SeenByBios,
                                       ScanFate::SeenByBios, ScanFate::SeenByBios};
  for (const VisitCase& c : cases) {
    OverShellPc pc(c.config);
    std::string popup;
    ScriptThenIdle host(keys, [&] { popup = Text(pc.m); });
    FakeShell shell(&host);
    int status = pc.Run(MorvelOnly(), c.morvelArgs, host, shell);

    EXPECT_EQ(status, ShellStatus) << c.intent << ": the shell's status is the session's";
    EXPECT_EQ(shell.started, std::vector<bool>{true}) << c.intent;
    EXPECT_NE(Text(pc.m).find(c.installLine), std::string::npos) << c.intent << "\n" << Text(pc.m);
    EXPECT_EQ(popup.rfind("Morvel 5.1", 0), 0u) << c.intent << ": the main screen was up\n" << popup;
    EXPECT_NE(popup.find("Tue Dentist"), std::string::npos) << c.intent << ": with today's event\n" << popup;
    EXPECT_TRUE(shell.atEnd == shell.atStart) << c.intent << ": the stand-in's screen exactly back\n"
                                              << Text(pc.m);
    EXPECT_TRUE(shell.bufferEmptyAtEnd) << c.intent << ": the key typed at the shell was read and dropped";
    for (size_t i = 0; i < fates.size(); ++i)
      EXPECT_EQ(bios::FateOf(pc.m, i + 1), fates[i]) << c.intent << ": serial " << i + 1;

    EXPECT_NE(Text(pc.m).find("MORVEL Unloaded"), std::string::npos) << c.intent << "\n" << Text(pc.m);
    EXPECT_EQ(BlocksOwnedBy(pc.m, "MORVEL"), 0) << c.intent << ": its memory given back";
    EXPECT_EQ(pc.m.Vector(bios::KeyboardIrqInt).seg, bios::RomSegment) << c.intent << ": INT 09h unhooked";
    EXPECT_EQ(pc.m.Vector(bios::KeyboardInt).seg, bios::RomSegment) << c.intent << ": INT 16h unhooked";
  }
}

// The shell that ends at once: no key ever came, MORVEL still unloads.
TEST(ShellStandIn, TheShellsStatusIsItsLowByteAsDosKeepsIt) {
  struct Case {
    int shellStatus;
    int status;
  };
  for (Case c : {Case{0, 0}, Case{255, 255}, Case{256 + 3, 3}}) {
    OverShellPc pc;
    class EndsAtOnce : public StandInLink {
     public:
      explicit EndsAtOnce(int s) : s_(s) {}
      void Started(machine::Machine&, bool) override {}
      std::optional<int> ShellEnded(machine::Machine&) override { return s_; }

     private:
      int s_;
    } shell(c.shellStatus);
    ScriptThenIdle host("", {});
    EXPECT_EQ(pc.Run(MorvelOnly(), {"-c"}, host, shell), c.status) << c.shellStatus;
    EXPECT_EQ(BlocksOwnedBy(pc.m, "MORVEL"), 0) << c.shellStatus;
  }
}

// A program that ends at once with exit code 9, where MORVEL would stay.
dos::ProgramImage EndsWithNine() {
  dos::ProgramImage image;
  image.name = "MORVEL";
  image.codeBytes = image.dataBytes = image.stackBytes = 0x100;
  image.entry = [](machine::Machine& m, const dos::LoadedProgram&) {
    machine::Registers r;
    r.ax = 0x4C09;
    m.Interrupt(dos::DosInt, r);
  };
  return image;
}

struct RefusalCase {
  const char* intent;
  std::vector<DosProgram> programs;
  std::vector<std::string> morvelArgs;
  int status;
  const char* shown;
};

TEST(ShellStandIn, WhenMorvelDoesNotStayTheStandInEndsWithItsCode) {
  const std::vector<RefusalCase> cases = {
      {"a program that ends instead of staying: its exit code", {{"MORVEL", EndsWithNine()}}, {"-c"}, 9, ""},
      {"MORVEL asked to unload with nothing resident",
       MorvelOnly(),
       {"-r"},
       0,
       "MORVEL not resident as a TSR. Cannot unload."},
      {"no MORVEL.EXE on drive C:", {}, {"-c"}, 255, "Bad command or file name"},
  };
  for (const RefusalCase& c : cases) {
    OverShellPc pc;
    ScriptThenIdle host("", {});
    FakeShell shell(nullptr);
    EXPECT_EQ(pc.Run(c.programs, c.morvelArgs, host, shell), c.status) << c.intent;
    EXPECT_EQ(shell.started, std::vector<bool>{false}) << c.intent;
    EXPECT_EQ(shell.asked, 0) << c.intent << ": no shell stood for";
    EXPECT_NE(Text(pc.m).find(c.shown), std::string::npos) << c.intent << "\n" << Text(pc.m);
  }
}

// MORVEL already resident (from the prompt, before the stand-in runs) refuses a second copy.
TEST(ShellStandIn, AMorvelAlreadyResidentRefusesTheStandInsCopy) {
  resident_test::ResidentPc pc;
  pc.LoadResident("MORVEL.EXE", morvel::Image(), "-c");
  FakeShell shell(nullptr);
  pc.Install(std::string(StandInName) + ".EXE", StandInImage(shell));
  dos::ExecResult result = pc.Exec(std::string(StandInName) + ".EXE", "MORVEL -c");
  EXPECT_EQ(result.error, 0);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(shell.started, std::vector<bool>{false});
  EXPECT_NE(pc.Text().find("MORVEL is already installed!"), std::string::npos) << pc.Text();
  EXPECT_FALSE(pc.NewestRecord().IsNull()) << "the first copy stays";
}

}  // namespace
}  // namespace host
