// MORVEL's resident start and unload from the command interpreter: the options and the
// hot-key file, a second copy, the unload and its refusal, runs that leave nothing behind, and
// an I/O failure inside a pop-up that must not end the interrupted program.
#include "start/resident_start.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/bios/disk_bios.h"
#include "platform/runtime/program.h"
#include "resident_pc.h"
#include "test_programs.h"

namespace resident_test {
namespace {

constexpr const char* Conventional = "MORVEL is being installed as a conventional TSR.";
constexpr const char* Swapping = "MORVEL is being installed as a swapping TSR.";
constexpr const char* DefaultPress = "Press <CTRL-LEFT SHIFT> to activate...";
constexpr const char* HowToUnload = "To remove from memory (unload) type MORVEL -r";
constexpr const char* CannotGoResident = "MORVEL is unable to go resident as a TSR....";
constexpr const char* NotResident = "MORVEL not resident as a TSR. Cannot unload.";
constexpr const char* Unloaded = "MORVEL Unloaded";
constexpr const char* CannotUnload = "Unable to unload MORVEL....";
constexpr const char* AlreadyInstalled = "MORVEL is already installed!";

// The lines appear on the screen in this order.
void ExpectLinesInOrder(const std::string& screen, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& line : lines) {
    size_t found = screen.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << screen;
    at = found + line.size();
  }
}

TEST(ResidentStart, ParseHexCode) {
  struct Case {
    const char* text;
    uint16_t value;
  };
  const Case cases[] = {
      {"042A", 1066}, {"42a", 1066}, {"2A", 42},   {"G2A", 42}, {"A", 10},      {"ffff", 0xFFFF},
      {"0", 0},       {"", 0},       {"12345", 0}, {"zz", 0},   {"0x2A", 0x2A}, {"1 2", 0x102},
  };
  for (const Case& c : cases) EXPECT_EQ(morvel::ParseHexCode(c.text), c.value) << '"' << c.text << '"';
}

TEST(ResidentStart, TheOptionsAndTheHotKeyFile) {
  struct Case {
    const char* intent;
    std::string hotkeyFile;  // empty: none
    const char* args;
    std::vector<std::string> lines;
    bool resident;
    uint64_t driveBytes = 0;  // 0: the host folder's free space
  };
  const Case cases[] = {
      {"-c without a hot-key file", "", "-c", {Conventional, DefaultPress, HowToUnload}, true},
      {"-s: installed as swapping, to the swap files", "", "-s", {Swapping, DefaultPress, HowToUnload}, true},
      {"a hot-key file names the key",
       "042A\r\nALT-Q\r\n",
       "-c",
       {Conventional, "Press <ALT-Q> to activate..."},
       true},
      {"an invalid option is told and the install goes on",
       "",
       "-c -x",
       {"Invalid Option -x", Conventional},
       true},
      {"the options the visit reads are accepted", "", "-c -u -M -0 -1 -2", {Conventional}, true},
      {"the last of -s and -c wins: -c", "", "-s -c", {Conventional}, true},
      {"the last of -s and -c wins: -s", "", "-c -s", {Swapping}, true},
      {"-s with no room for the swap files",
       "",
       "-s",
       {Swapping, DefaultPress, HowToUnload, CannotGoResident},
       false,
       4096},
      {"-r after -s unloads instead of installing", "", "-s -r", {NotResident}, false},
      {"/R is an option too", "", "-c /R", {NotResident}, false},
      {"an empty first line gives code 0, refused",
       "\r\nNOTHING\r\n",
       "-c",
       {"Error defining POP-UP procedure"},
       false},
      {"a scan code the kernel does not take",
       "0459\r\nF15\r\n",
       "-c",
       {"Error defining POP-UP procedure"},
       false},
      {"-s within the first 10 characters: a resident start", "", "abc-sxyz", {Conventional}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    ResidentPc pc({}, [&](dos::Settings& s) { s.driveBytes = c.driveBytes; });
    if (!c.hotkeyFile.empty()) pc.WriteFile("MRVHOTK.CFG", c.hotkeyFile);
    std::string screen;
    bool resident = false;
    pc.host
        .Then([&](Machine&) {
          screen = pc.Text();
          resident = !pc.NewestRecord().IsNull();
        })
        .Type("exit\r");
    EXPECT_EQ(pc.Shell(std::string("MORVEL ") + c.args), 0);
    if (screen.empty()) screen = pc.Text();  // it ended, and the interpreter with it
    ExpectLinesInOrder(screen, c.lines);
    EXPECT_EQ(resident, c.resident);
    if (!c.resident) {
      EXPECT_TRUE(pc.VectorsIntoFreeMemory().empty());
      EXPECT_EQ(pc.BlocksOwnedBy("MORVEL"), 0);
    }
    if (c.resident) {
      EXPECT_EQ(screen.find("Invalid Option -u"), std::string::npos);
    }
  }
}

TEST(ResidentStart, ASecondCopyIsRefusedAndTheUnloadRemovesTheFirst) {
  ResidentPc pc;
  pc.WriteFile("COMEVENT", OneEventFile());
  ScribbleLog scribble;
  pc.Install("SCRIBBLE.EXE", Scribbler(scribble));
  std::string afterSecond, afterUnload, afterAgain;
  bool untouched = false;
  pc.host.Type("morvel -s\r")
      .Then([&](Machine&) { afterSecond = pc.Text(); })
      .Type("cls\r")
      .Type("scribble\r")
      .Type("morvel -r\r")
      .Then([&](Machine& m) {
        afterUnload = pc.Text();
        untouched = scribble.Untouched(m.memory());
        m.AddTicks(5);  // through the chain as the unload left it
      })
      .Hotkey()
      .Type("cls\r")
      .Type("morvel -r\r")
      .Then([&](Machine&) { afterAgain = pc.Text(); })
      .Type("exit\r");
  EXPECT_EQ(pc.Shell("MORVEL -c"), 0);
  ExpectLinesInOrder(afterSecond, {AlreadyInstalled});
  ExpectLinesInOrder(afterUnload, {Unloaded});
  EXPECT_EQ(scribble.freed.size(), 2u) << "the resident copy's environment and block, written over as freed";
  EXPECT_TRUE(untouched) << "nothing of the released copy was written after its release";
  EXPECT_FALSE(pc.ShowsMorvel()) << "the hot key after the unload is an ordinary key";
  ExpectLinesInOrder(afterAgain, {NotResident});
  EXPECT_EQ(pc.BlocksOwnedBy("MORVEL"), 0);
  EXPECT_TRUE(pc.NewestRecord().IsNull());
  EXPECT_TRUE(pc.VectorsIntoFreeMemory().empty());
}

TEST(ResidentStart, AHookMadeAfterMorvelBlocksTheUnloadButPrintScreenDoesNot) {
  struct Case {
    const char* intent;
    const char* tsr;
    const char* typed;
    uint8_t vector;
    bool unloads;
  };
  const Case cases[] = {
      {"a program that hooked INT 09h after MORVEL", "HOOK09", "hook09\r", 0x09, false},
      {"one that hooked only INT 05h", "HOOK05", "hook05\r", 0x05, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    ResidentPc pc;
    pc.WriteFile("COMEVENT", OneEventFile());
    pc.Install(std::string(c.tsr) + ".EXE", HookingTsr(c.tsr, c.vector));
    std::string afterUnload;
    bool popsUpAfter = false;
    pc.host.Type(c.typed)
        .Type("morvel -r\r")
        .Then([&](Machine&) { afterUnload = pc.Text(); })
        .Hotkey()
        .Then([&](Machine&) { popsUpAfter = pc.ShowsMorvel(); })
        .Keys(EscKey)
        .Type("exit\r");
    EXPECT_EQ(pc.Shell("MORVEL -c"), 0);
    ExpectLinesInOrder(afterUnload, {c.unloads ? Unloaded : CannotUnload});
    EXPECT_EQ(popsUpAfter, !c.unloads) << "a refused unload leaves the copy resident and working";
    EXPECT_EQ(pc.BlocksOwnedBy("MORVEL"), c.unloads ? 0 : 2);
  }
}

TEST(ResidentStart, RunsThatDoNotStayLeaveNoVectorBehind) {
  struct Case {
    const char* intent;
    const char* command;
    std::vector<std::vector<uint8_t>> keys;
    uint64_t driveBytes = 0;  // 0: the host folder's free space
  };
  const Case cases[] = {
      {"an ordinary run", "MORVEL", {EscKey}},
      {"an unload run with nothing resident", "MORVEL -r", {}},
      {"a swapping start that cannot go resident", "MORVEL -s", {}, 4096},
      {"-S is no resident start: an ordinary run", "MORVEL -S", {EscKey}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    ResidentPc pc({}, [&](dos::Settings& s) { s.driveBytes = c.driveBytes; });
    pc.WriteFile("COMEVENT", OneEventFile());
    std::array<FarPtr, 256> before{};
    for (int n = 0; n < 256; ++n) before[n] = pc.m.Vector(uint8_t(n));
    bool morvelShown = false;
    pc.host.Then([&](Machine&) { morvelShown = pc.ShowsMorvel(); });
    for (const auto& k : c.keys) pc.host.Keys(k);
    EXPECT_EQ(pc.Shell(c.command), 0);
    EXPECT_EQ(morvelShown, !c.keys.empty());
    for (int n = 0; n < 256; ++n) EXPECT_EQ(pc.m.Vector(uint8_t(n)), before[n]) << "INT " << n;
    EXPECT_TRUE(pc.VectorsIntoFreeMemory().empty());
    EXPECT_EQ(pc.BlocksOwnedBy("MORVEL"), 0);
  }
}

// The run-time's state in MORVEL's data segment, which the kernel block names.
const rt::RuntimeData& MorvelRuntime(ResidentPc& pc) {
  return pc.m.memory().At<rt::RuntimeData>({pc.Kernel().programDataSegment, 0});
}

TEST(ResidentStart, AnIoFailureInsideAPopupIsShownAndTheCopyStays) {
  struct Case {
    const char* intent;
    std::function<void(ResidentPc&)> fail;
    std::function<void(ResidentPc&)> mend;
    std::vector<std::vector<uint8_t>> keys;  // in the visit, after the failure is set up
    const char* notice;
  };
  auto typed = [](const std::string& text) {
    TestHost t;
    t.Type(text);
    std::vector<std::vector<uint8_t>> keys;
    for (auto& item : t.items) keys.push_back(item.codes);
    return keys;
  };
  std::vector<std::vector<uint8_t>> addEvent = {{0x3C, 0xBC}};  // F2
  for (auto& k : typed("03/20/1993\rlunch\r\r")) addEvent.push_back(k);
  const Case cases[] = {
      {"the drive stops answering, and the list is read again",
       [](ResidentPc& pc) { bios::SetDiskFault(pc.m, 0x80, bios::disk::Timeout); },
       [](ResidentPc& pc) { bios::SetDiskFault(pc.m, 0x80, bios::disk::Ok); },
       {F10Key},
       "Runtime error 152 (drive not ready)"},
      {"a second host file takes the event file's name in another case, and an event is added",
       [](ResidentPc& pc) { pc.WriteFile("comevent", OneEventFile()); },
       [](ResidentPc& pc) { std::filesystem::remove(pc.folder.path() / "comevent"); }, addEvent,
       "Runtime error 5 (file access denied)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    ResidentPc pc;
    pc.WriteFile("COMEVENT", OneEventFile());
    ASSERT_EQ(pc.Exec("MORVEL.EXE", "-c").type, dos::ExitType::Resident);
    rt::HeapState heapBefore = MorvelRuntime(pc).heap;
    FarPtr chainBefore = MorvelRuntime(pc).exit.exitProc;
    WaiterLog log;
    pc.Install("WAITER.EXE", Waiter(log));
    std::string notice;
    bool morvel = false;
    pc.host.Hotkey().Then([&](Machine&) {
      morvel = pc.ShowsMorvel();
      c.fail(pc);
    });
    for (const auto& k : c.keys) pc.host.Keys(k);
    pc.host
        .Then([&](Machine&) {
          notice = pc.Text();
          c.mend(pc);
        })
        .Keys(EscKey)
        .Keys(AKey);
    dos::ExecResult result = pc.Exec("WAITER.EXE");
    EXPECT_TRUE(morvel);
    EXPECT_NE(notice.find(c.notice), std::string::npos) << notice;
    EXPECT_EQ(notice.find("Abort"), std::string::npos) << "no DOS prompt";
    EXPECT_EQ(result.type, dos::ExitType::Normal);
    EXPECT_EQ(result.exitCode, WaiterExitCode) << "the interrupted program goes on";
    EXPECT_TRUE(log.after == log.before) << "its screen put back";
    EXPECT_EQ(MorvelRuntime(pc).heap.top, heapBefore.top) << "what the visit took from the heap given back";
    EXPECT_EQ(MorvelRuntime(pc).exit.exitProc, chainBefore);
    EXPECT_EQ(MorvelRuntime(pc).exit.errorCode, 0);

    // Still resident, and working.
    WaiterLog again;
    pc.Install("WAITER.EXE", Waiter(again));
    bool popsUp = false;
    pc.host.Hotkey().Then([&](Machine&) { popsUp = pc.ShowsMorvel(); }).Keys(EscKey).Keys(AKey);
    EXPECT_EQ(pc.Exec("WAITER.EXE").exitCode, WaiterExitCode);
    EXPECT_TRUE(popsUp);
  }
}

}  // namespace
}  // namespace resident_test
