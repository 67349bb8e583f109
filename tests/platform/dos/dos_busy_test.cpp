#include <gtest/gtest.h>

#include "dos_fixture.h"
#include "platform/bios/disk_bios.h"

namespace {

using dos_test::DosMachine;
using machine::FarPtr;
using machine::Machine;
using machine::Registers;

constexpr FarPtr HookAt{0x9000, 0x0000};
constexpr FarPtr NameAt{0x8000, 0x0000};

// A hook at the head of an interrupt's chain that notes what it sees and chains on.
void Hook(Machine& m, uint8_t n, FarPtr at, std::function<void(Registers&)> see) {
  FarPtr previous = m.Vector(n);
  m.InstallRoutine(at, [&m, previous, see](Registers& r) {
    see(r);
    m.CallHandler(previous, r);
  });
  m.SetVector(n, at);
}

TEST(DosBusy, ATickDuringAFileServiceFindsInDosSet) {
  DosMachine d;
  dos_test::WriteHostFile(d.Host("FILE"), "x");
  std::vector<int> seen;
  Hook(d.m, 0x08, HookAt, [&](Registers&) { seen.push_back(d.m.memory().Byte(d.dos->InDosAddress())); });
  d.PutText(NameAt, "FILE");

  d.m.AddTicks(1);
  Registers r;
  r.ax = 0x3D00;
  r.ds = NameAt.seg;
  r.dx = NameAt.off;
  d.Int21(r);
  ASSERT_EQ(seen.size(), 1u) << "the file service polled once";
  EXPECT_EQ(seen[0], 1);

  d.m.AddTicks(1);
  d.m.Poll();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], 0) << "outside DOS";
  EXPECT_EQ(d.m.memory().Byte(d.dos->InDosAddress()), 0);

  Registers es;
  es.ah(0x34);
  es = d.Int21(es);
  EXPECT_EQ((FarPtr{es.es, es.bx}), d.dos->InDosAddress()) << "function 34h points at it";
}

// With disk operations that take time, the timer ticks while DOS is in a file service and the
// BIOS is in the disk transfer it asked for: the state a resident program must not pop up in.
TEST(DosBusy, TicksDuringASlowDiskTransferFindDosAndTheDiskBusy) {
  DosMachine d({}, {}, {.diskOperationTicks = 2});
  dos_test::WriteHostFile(d.Host("FILE"), "x");
  bool inDisk = false;
  struct Seen {
    int inDos;
    bool inDisk;
  };
  std::vector<Seen> seen;
  FarPtr disk = d.m.Vector(0x13);
  d.m.InstallRoutine(HookAt, [&](Registers& r) {  // marks the disk service busy while it runs
    inDisk = true;
    d.m.CallHandler(disk, r);
    inDisk = false;
  });
  d.m.SetVector(0x13, HookAt);
  Hook(d.m, 0x08, HookAt + 0x10, [&](Registers&) {
    seen.push_back({d.m.memory().Byte(d.dos->InDosAddress()), inDisk});
  });
  d.PutText(NameAt, "FILE");
  Registers r;
  r.ax = 0x3D00;
  r.ds = NameAt.seg;
  r.dx = NameAt.off;
  r = d.Int21(r);
  EXPECT_FALSE(r.Carry());
  ASSERT_EQ(seen.size(), 2u) << "the transfer lasted two ticks";
  for (const Seen& s : seen) {
    EXPECT_EQ(s.inDos, 1);
    EXPECT_TRUE(s.inDisk);
  }
  EXPECT_EQ(d.m.memory().Dword(FarPtr{0x0040, 0x006C}), 2u);
}

TEST(DosBusy, ConsoleInputIdlesThroughInt28hWithInDosAtOne) {
  DosMachine d;
  std::vector<int> inDos;
  Hook(d.m, 0x28, HookAt, [&](Registers&) { inDos.push_back(d.m.memory().Byte(d.dos->InDosAddress())); });
  d.host.batches.push_back({});  // the first look at the keyboard finds nothing
  d.host.batches.push_back({});
  d.host.Type("x");
  Registers r;
  r.ah(0x08);
  r = d.Int21(r);
  EXPECT_EQ(r.al(), 'x');
  ASSERT_GE(inDos.size(), 2u) << "INT 28h between the looks at the keyboard";
  for (int v : inDos) EXPECT_EQ(v, 1);
}

// The critical-error flag is where each version keeps it, set while INT 24h runs, with InDOS 0.
TEST(DosBusy, TheCriticalErrorFlagSitsWhereEachVersionKeepsIt) {
  struct Case {
    uint8_t major, minor;
    int offsetFromInDos;
    uint8_t answer;  // DOS 2 offers no "fail"
  };
  const Case cases[] = {{2, 10, +1, 0}, {3, 0, -1, 3}, {3, 30, -1, 3},
                        {4, 0, -1, 3},  {5, 0, -1, 3}, {6, 22, -1, 3}};
  for (const Case& k : cases) {
    DosMachine d([&](dos::Settings& s) {
      s.versionMajor = k.major;
      s.versionMinor = k.minor;
    });
    Registers v;
    v.ah(0x30);
    v = d.Int21(v);
    EXPECT_EQ(v.al(), k.major);
    EXPECT_EQ(v.ah(), k.minor);
    FarPtr inDos = d.dos->InDosAddress();
    FarPtr flag = inDos + uint32_t(k.offsetFromInDos);
    EXPECT_EQ(d.dos->CriticalErrorAddress(), flag);
    int flagInHandler = -1, inDosInHandler = -1;
    d.m.InstallRoutine(HookAt, [&](Registers& r) {
      flagInHandler = d.m.memory().Byte(flag);
      inDosInHandler = d.m.memory().Byte(inDos);
      r.al(k.answer);
    });
    d.m.SetVector(0x24, HookAt);
    bios::SetDiskFault(d.m, 0x80, bios::disk::Timeout);
    Registers free;
    free.ah(0x36);
    d.Int21(free);
    std::string version = std::to_string(k.major) + "." + std::to_string(k.minor);
    EXPECT_EQ(flagInHandler, 1) << version;
    EXPECT_EQ(inDosInHandler, 0) << version;
    EXPECT_EQ(d.m.memory().Byte(flag), 0) << version;
    EXPECT_EQ(d.m.memory().Byte(inDos), 0) << version;
  }
}

}  // namespace
