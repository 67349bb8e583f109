#include <gtest/gtest.h>

#include "dos_fixture.h"
#include "platform/bios/disk_bios.h"
#include "platform/dos/memory_blocks.h"
#include "platform/dos/psp.h"
#include "support/interrupt_call.h"

namespace {

using dos::ExitType;
using dos_test::DosMachine;
using machine::FarPtr;
using machine::Machine;
using machine::Registers;

Registers Call(Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
  return testing_support::Int(m, dos::DosInt, {.ax = ax, .bx = bx, .dx = dx});
}

// A program that knows nothing of the run-time: only DOS.
dos::ProgramImage RawProgram(std::function<void(Machine&, const dos::LoadedProgram&)> entry) {
  dos::ProgramImage image;
  image.name = "RAW";
  image.codeBytes = 0x100;
  image.dataBytes = 0x100;
  image.stackBytes = 0x100;
  image.entry = std::move(entry);
  return image;
}

std::vector<dos::mcb::Block> Blocks(Machine& m) {
  return dos::mcb::Walk(m.memory(), dos::FirstMcbSegment).value;
}

TEST(DosExec, BuildsThePspEnvironmentAndTail) {
  DosMachine d;
  struct Seen {
    uint16_t psp, current, current62, blockEnd, mcbSize, mcbOwner, parent, envOwner;
    FarPtr dta;
    std::string name, tail, environment, path;
    uint8_t int20[2], tailEnd;
  } s{};
  d.RunProgram(
      [&](dos_test::TestProgram<dos_test::NoData>& p) {
        Machine& m = p.machine();
        auto& mem = m.memory();
        s.psp = p.psp();
        s.current = Call(m, 0x5100).bx;
        s.current62 = Call(m, 0x6200).bx;
        Registers dta = Call(m, 0x2F00);
        s.dta = {dta.es, dta.bx};
        const auto& psp = mem.At<dos::Psp>({p.psp(), 0});
        s.int20[0] = psp.int20[0];
        s.int20[1] = psp.int20[1];
        s.blockEnd = psp.blockEnd;
        s.parent = psp.parentPsp;
        const auto& mcb = dos::mcb::At(mem, p.psp());
        s.mcbSize = mcb.size;
        s.mcbOwner = mcb.owner;
        s.name = std::string(mcb.name, strnlen(mcb.name, 8));
        s.tail = std::string(psp.tail, psp.tailLength);
        s.tailEnd = uint8_t(psp.tail[psp.tailLength]);
        s.envOwner = dos::mcb::At(mem, psp.environment).owner;
        const uint8_t* env = mem.Data(FarPtr{psp.environment, 0}.Linear(), 256);
        size_t i = 0;
        while (!(env[i] == 0 && env[i + 1] == 0)) s.environment += env[i] ? char(env[i++]) : (++i, '|');
        EXPECT_EQ(env[i + 2] | env[i + 3] << 8, 1);
        s.path = reinterpret_cast<const char*>(env + i + 4);
      },
      " -c  foo");
  EXPECT_EQ(s.current, s.psp);
  EXPECT_EQ(s.current62, s.psp);
  EXPECT_EQ(s.dta, (FarPtr{s.psp, 0x80})) << "the DTA starts at PSP:80h";
  EXPECT_EQ(s.int20[0], 0xCD);
  EXPECT_EQ(s.int20[1], 0x20);
  EXPECT_EQ(s.blockEnd, s.psp + s.mcbSize) << "word 2 is the paragraph after the block";
  EXPECT_EQ(s.mcbOwner, s.psp);
  EXPECT_EQ(s.name, "TEST");
  EXPECT_EQ(s.parent, dos::RootPspSegment);
  EXPECT_EQ(s.tail, " -c  foo");
  EXPECT_EQ(s.tailEnd, '\r');
  EXPECT_EQ(s.envOwner, s.psp);
  EXPECT_EQ(s.environment, "COMSPEC=C:\\COMMAND.COM|PATH=");
  EXPECT_EQ(s.path, "C:\\TEST.EXE");

  EXPECT_EQ(d.dos->CurrentPsp(), dos::RootPspSegment) << "the parent is current again";
  auto blocks = Blocks(d.m);
  ASSERT_EQ(blocks.size(), 1u) << "everything the program had is free again";
  EXPECT_EQ(blocks[0].owner, 0);
}

// DOS's own PSP and a program's are laid out alike where a program looks: INT 20h at 00h,
// INT 21h and RETF at 50h, the handle table of its own, no previous PSP, the DOS version.
TEST(DosExec, EveryPspHasTheFixedFields) {
  DosMachine d([](dos::Settings& s) {
    s.versionMajor = 3;
    s.versionMinor = 30;
  });
  uint16_t childSegment = 0;
  dos::Psp child{};
  d.RunProgram([&](dos_test::TestProgram<dos_test::NoData>& p) {
    childSegment = p.psp();
    child = p.machine().memory().At<dos::Psp>({childSegment, 0});  // as it runs: its handles open
  });
  const auto& root = d.m.memory().At<dos::Psp>({dos::RootPspSegment, 0});
  struct Case {
    const char* intent;
    uint16_t segment;
    const dos::Psp& psp;
  };
  const Case cases[] = {{"DOS's own PSP", dos::RootPspSegment, root},
                        {"a program's PSP", childSegment, child}};
  for (const Case& c : cases) {
    const dos::Psp& psp = c.psp;
    EXPECT_EQ(std::vector<uint8_t>(psp.int20, psp.int20 + 2), (std::vector<uint8_t>{0xCD, 0x20})) << c.intent;
    EXPECT_EQ(std::vector<uint8_t>(psp.dosCall, psp.dosCall + 3), (std::vector<uint8_t>{0xCD, 0x21, 0xCB}))
        << c.intent;
    EXPECT_EQ(psp.handleCount, 20) << c.intent;
    EXPECT_EQ(psp.handleTable, (FarPtr{c.segment, 0x18})) << c.intent;
    EXPECT_EQ(psp.previousPsp, (FarPtr{0xFFFF, 0xFFFF})) << c.intent;
    EXPECT_EQ(psp.dosVersion, 30 << 8 | 3) << c.intent << ": minor in the high byte";
    EXPECT_EQ(std::vector<uint8_t>(psp.handles, psp.handles + 5),
              std::vector<uint8_t>(root.handles, root.handles + 5))
        << c.intent << ": the standard handles, inherited";
  }
  EXPECT_EQ(root.parentPsp, dos::RootPspSegment) << "DOS's PSP is its own parent";
}

TEST(DosExec, ExitCodesReachTheParent) {
  struct Case {
    const char* intent;
    std::function<void(Machine&, const dos::LoadedProgram&)> entry;
    ExitType type;
    uint8_t code;
  };
  const Case cases[] = {
      {"function 4Ch", [](Machine& m, const dos::LoadedProgram&) { Call(m, 0x4C07); }, ExitType::Normal, 7},
      {"a main that returns", [](Machine&, const dos::LoadedProgram&) {}, ExitType::Normal, 0},
      {"INT 20h", [](Machine& m, const dos::LoadedProgram&) { m.Interrupt(0x20, 0); }, ExitType::Normal, 0},
      {"function 31h", [](Machine& m, const dos::LoadedProgram&) { Call(m, 0x3109, 0, 0x20); },
       ExitType::Resident, 9},
      {"Ctrl-C under DOS's INT 23h",
       [](Machine& m, const dos::LoadedProgram&) {
         m.QueueScanCode(0x1D);  // Ctrl held, C pressed
         m.QueueScanCode(0x2E);
         Call(m, 0x0100);
       },
       ExitType::CtrlC, 0},
      {"a critical error answered with abort",
       [](Machine& m, const dos::LoadedProgram& l) {
         m.InstallRoutine({l.codeSegment, 0}, [](Registers& r) { r.al(2); });
         m.SetVector(0x24, {l.codeSegment, 0});
         bios::SetDiskFault(m, 0x80, bios::disk::Timeout);
         Call(m, 0x3600);  // free space reads the disk
       },
       ExitType::CriticalError, 0},
  };
  for (const Case& k : cases) {
    DosMachine d;
    d.dos->InstallProgram("C:\\RAW.COM", RawProgram(k.entry));
    dos::ExecResult result = d.dos->Exec("C:\\RAW.COM", "");
    EXPECT_EQ(result.error, 0) << k.intent;
    EXPECT_EQ(result.type, k.type) << k.intent;
    EXPECT_EQ(result.exitCode, k.code) << k.intent;
    EXPECT_EQ(Call(d.m, 0x4D00).ax, 0) << k.intent << ": the code is given once";
    EXPECT_EQ(d.m.memory().Byte(d.dos->InDosAddress()), 0) << k.intent;
    EXPECT_EQ(d.m.Vector(0x24), dos::entry::Int24) << k.intent << ": INT 24h is back as the PSP kept it";
  }
}

// Keep shrinks the block and nothing more: code in the kept paragraphs runs on; code past them
// lies in free memory, and is gone once the next program is loaded over it.
TEST(DosExec, KeepLeavesTheBlockAndItsRoutines) {
  DosMachine d;
  uint16_t tsr = 0, extra = 0;
  FarPtr kept, beyond;
  std::vector<std::string> ran;
  d.dos->InstallProgram(
      "C:\\TSR.COM", RawProgram([&](Machine& m, const dos::LoadedProgram& l) {
        tsr = l.psp;
        kept = {l.codeSegment, 0x10};               // paragraph 11h of the block
        beyond = {uint16_t(l.psp + 0x21), 0x0000};  // the first paragraph after the kept ones and the new MCB
        m.InstallRoutine(kept, [&](Registers&) { ran.push_back("kept"); });
        m.InstallRoutine(beyond, [&](Registers&) { ran.push_back("beyond"); });
        extra = Call(m, 0x4800, 0x10).ax;
        Call(m, 0x3100, 0, 0x20);  // keep 20h paragraphs
      }));
  auto result = d.dos->Exec("C:\\TSR.COM", "");
  EXPECT_EQ(result.type, ExitType::Resident);
  // Packed fields are copied for the comparisons, which take references.
  EXPECT_EQ(uint16_t(dos::mcb::At(d.m.memory(), tsr).size), 0x20);
  EXPECT_EQ(uint16_t(dos::mcb::At(d.m.memory(), tsr).owner), tsr);
  EXPECT_EQ(uint16_t(dos::mcb::At(d.m.memory(), extra).owner), tsr) << "blocks it allocated stay";
  EXPECT_EQ(d.dos->CurrentPsp(), dos::RootPspSegment);
  const auto& after = d.m.memory().At<dos::mcb::Mcb>({uint16_t(tsr + 0x20), 0});
  EXPECT_EQ(uint16_t(after.owner), 0) << "the rest of the block is free";
  EXPECT_EQ(uint16_t(after.size), 0x40 - 0x20 - 1);
  auto call = [&](FarPtr at) {
    Registers r;
    d.m.Call(at, r);
  };
  call(kept);
  call(beyond);
  EXPECT_EQ(ran, (std::vector<std::string>{"kept", "beyond"}))
      << "free memory keeps its bytes until it is used";

  // The next program's environment goes into the paragraphs the resident one gave back.
  uint16_t environment = 0;
  d.dos->InstallProgram("C:\\NEXT.COM", RawProgram([&](Machine&, const dos::LoadedProgram& l) {
                          environment = l.environment;
                        }));
  d.dos->Exec("C:\\NEXT.COM", "");
  EXPECT_EQ(environment, beyond.seg);
  EXPECT_FALSE(d.m.HasRoutine(beyond));
  EXPECT_THROW(call(beyond), machine::Fault) << "the code past the kept paragraphs is gone";
  ran.clear();
  call(kept);
  EXPECT_EQ(ran, std::vector<std::string>{"kept"});
}

// Two copies of one program lie in two blocks, and each one's routines are its own: they reach
// their own copy's memory.
TEST(DosExec, EachCopyOfAProgramHasItsOwnRoutines) {
  DosMachine d;
  std::vector<FarPtr> routines;
  std::vector<uint16_t> psps;
  d.dos->InstallProgram("C:\\TSR.COM", RawProgram([&](Machine& m, const dos::LoadedProgram& l) {
                          FarPtr at{l.codeSegment, 0x10};
                          uint16_t own = l.psp;
                          m.InstallRoutine(at, [own](Registers& r) { r.bx = own; });
                          routines.push_back(at);
                          psps.push_back(l.psp);
                          Call(m, 0x3100, 0, 0x20);
                        }));
  d.dos->Exec("C:\\TSR.COM", "");
  d.dos->Exec("C:\\TSR.COM", "");
  ASSERT_EQ(routines.size(), 2u);
  EXPECT_NE(psps[0], psps[1]);
  EXPECT_NE(routines[0], routines[1]);
  for (int i = 0; i < 2; ++i) {
    Registers r;
    d.m.Call(routines[size_t(i)], r);
    EXPECT_EQ(r.bx, psps[size_t(i)]) << "copy " << i;
  }
}

TEST(DosExec, RefusalsLeaveMemoryAsItWas) {
  DosMachine d;
  dos_test::WriteHostFile(d.Host("DATA.EXE"), "MZ");
  auto huge = RawProgram([](Machine&, const dos::LoadedProgram&) {});
  huge.heapMinBytes = 0xA0000;
  d.dos->InstallProgram("C:\\HUGE.EXE", huge);
  struct Case {
    const char* intent;
    const char* path;
    uint16_t error;
  };
  const Case cases[] = {
      {"no such program", "C:\\NONE.EXE", 2},
      {"a file that is no program of this machine", "C:\\DATA.EXE", 11},
      {"not enough memory for the least heap", "C:\\HUGE.EXE", 8},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(d.dos->Exec(k.path, "").error, k.error) << k.intent;
    EXPECT_EQ(Blocks(d.m).size(), 1u) << k.intent;
  }
}

TEST(DosExec, ChildrenInheritHandlesUnlessTold) {
  DosMachine d;
  dos_test::WriteHostFile(d.Host("SHARED"), "shared");
  d.PutText({0x9000, 0}, "SHARED");
  Registers r;
  r.ax = 0x3D00;
  r.ds = 0x9000;
  r.dx = 0;
  uint16_t inherited = d.Int21(r).ax;
  r.ax = 0x3D80;  // read, not inherited
  r.ds = 0x9000;
  r.dx = 0;
  uint16_t kept = d.Int21(r).ax;
  bool inheritedValid = false, keptValid = true;
  d.dos->InstallProgram("C:\\CHILD.COM", RawProgram([&](Machine& m, const dos::LoadedProgram&) {
                          inheritedValid = !Call(m, 0x4400, inherited).Carry();
                          keptValid = !Call(m, 0x4400, kept).Carry();
                        }));
  d.dos->Exec("C:\\CHILD.COM", "");
  EXPECT_TRUE(inheritedValid);
  EXPECT_FALSE(keptValid);
  EXPECT_FALSE(Call(d.m, 0x4400, inherited).Carry()) << "the child's end does not close the parent's handle";
}

}  // namespace
