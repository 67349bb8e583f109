#include <gtest/gtest.h>

#include "dos_fixture.h"
#include "platform/bios/disk_bios.h"

namespace {

using dos_test::DosMachine;
using machine::FarPtr;
using machine::Machine;
using machine::Registers;

constexpr FarPtr HandlerAt{0x9000, 0x0000};
constexpr FarPtr NameAt{0x8000, 0x0000};
constexpr FarPtr BufferAt{0x8000, 0x0100};

struct Critical : DosMachine {
  Registers Call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0) {
    Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.ds = NameAt.seg;
    r.dx = NameAt.off;
    return Int21(r);
  }
  uint16_t OpenForWriting(const std::string& name) {
    dos_test::WriteHostFile(Host(name), "");
    PutText(NameAt, name);
    return Call(0x3D01).ax;
  }
  Registers Write(uint16_t handle, const std::string& text) {
    PutText(BufferAt, text);
    Registers r;
    r.ah(0x40);
    r.bx = handle;
    r.cx = uint16_t(text.size());
    r.ds = BufferAt.seg;
    r.dx = BufferAt.off;
    return Int21(r);
  }
  // The handler: notes what DOS handed over, answers as the test says.
  void Handle(std::function<uint8_t(Registers&)> answer) {
    m.InstallRoutine(HandlerAt, [this, answer](Registers& r) {
      calls.push_back(r);
      r.al(answer(r));
    });
    m.SetVector(0x24, HandlerAt);
  }
  std::vector<Registers> calls;
};

TEST(DosCritical, TheHandlersAnswerIsObeyed) {
  struct Case {
    const char* intent;
    uint8_t answer;
    bool clearFault;  // the handler mends the drive before it answers
    bool carry;
    uint16_t ax;
    const char* onDisk;
  };
  const Case cases[] = {
      {"fail: the call fails with error 53h", 3, false, true, 0x53, ""},
      {"ignore: the call reports success, nothing is written", 0, false, false, 3, ""},
      {"retry: the transfer is tried again", 1, true, false, 3, "abc"},
  };
  for (const Case& k : cases) {
    Critical d;
    uint16_t handle = d.OpenForWriting("DATA");
    d.Handle([&](Registers&) {
      if (k.clearFault) bios::SetDiskFault(d.m, 0x80, bios::disk::Ok);
      return k.answer;
    });
    bios::SetDiskFault(d.m, 0x80, bios::disk::WriteProtected);
    Registers r = d.Write(handle, "abc");
    EXPECT_EQ(r.Carry(), k.carry) << k.intent;
    EXPECT_EQ(r.ax, k.ax) << k.intent;
    EXPECT_EQ(dos_test::ReadHostFile(d.Host("DATA")), k.onDisk) << k.intent;
    ASSERT_GE(d.calls.size(), 1u) << k.intent;
    const Registers& c = d.calls[0];
    EXPECT_EQ(c.ah(), 0x01 | 0x06 | 0x38) << k.intent << ": a write, in the data area, every answer allowed";
    EXPECT_EQ(c.al(), 2) << k.intent << ": drive C:";
    EXPECT_EQ(c.di, 0x00) << k.intent << ": write-protected";
    const auto& header = d.m.memory().At<dos::DeviceHeader>({c.bp, c.si});
    EXPECT_FALSE(header.attribute & 0x8000) << k.intent << ": a block device";
  }
}

TEST(DosCritical, FailLeavesTheCriticalCodeForFunction59h) {
  Critical d;
  dos_test::WriteHostFile(d.Host("DATA"), "x");
  d.Handle([](Registers&) { return uint8_t(3); });
  bios::SetDiskFault(d.m, 0x80, bios::disk::Timeout);
  d.PutText(NameAt, "DATA");
  Registers open = d.Call(0x3D00);
  EXPECT_TRUE(open.Carry());
  ASSERT_EQ(d.calls.size(), 1u);
  EXPECT_EQ(d.calls[0].ah() & 0x01, 0) << "a read";
  EXPECT_EQ(d.calls[0].di, 0x02) << "not ready";
  Registers ext;
  ext.ah(0x59);
  EXPECT_EQ(d.Int21(ext).ax, 0x15) << "13h plus the critical-error code";
}

TEST(DosCritical, AWriteProtectedDiskStillReads) {
  Critical d;
  dos_test::WriteHostFile(d.Host("DATA"), "x");
  d.Handle([](Registers&) { return uint8_t(3); });
  bios::SetDiskFault(d.m, 0x80, bios::disk::WriteProtected);
  d.PutText(NameAt, "DATA");
  EXPECT_FALSE(d.Call(0x3D00).Carry());
  EXPECT_TRUE(d.calls.empty());
}

TEST(DosCritical, TheDefaultHandlerAsksOnTheScreen) {
  Critical d;
  dos_test::WriteHostFile(d.Host("DATA"), "x");
  bios::SetDiskFault(d.m, 0x80, bios::disk::Timeout);
  d.host.Type("xf");  // a key that is no answer, then "fail"
  d.PutText(NameAt, "DATA");
  Registers open = d.Call(0x3D00);
  EXPECT_TRUE(open.Carry());
  EXPECT_EQ(open.ax, 0x53);
  std::string screen = d.Screen();
  EXPECT_NE(screen.find("Not ready error reading drive C\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Abort, Retry, Ignore, Fail?F\n"), std::string::npos) << screen;
}

TEST(DosCritical, APrinterFailureNamesThePrinter) {
  Critical d;  // no printer on LPT1: every byte times out
  d.Handle([](Registers&) { return uint8_t(3); });
  d.PutText(NameAt, "PRN");
  uint16_t handle = d.Call(0x3D01).ax;
  Registers r = d.Write(handle, "x");
  EXPECT_TRUE(r.Carry());
  ASSERT_EQ(d.calls.size(), 1u);
  EXPECT_TRUE(d.calls[0].ah() & 0x80) << "not a disk";
  EXPECT_EQ(d.calls[0].di, 0x0A) << "write fault";
  const auto& header = d.m.memory().At<dos::DeviceHeader>({d.calls[0].bp, d.calls[0].si});
  EXPECT_EQ(std::string(header.name, 8), "PRN     ");
}

TEST(DosCritical, CtrlCCallsInt23hAndGoesOnWhenItReturns) {
  Critical d;
  int breaks = 0;
  d.m.InstallRoutine(HandlerAt, [&](Registers& r) {
    ++breaks;
    r.SetCarry(false);
  });
  d.m.SetVector(0x23, HandlerAt);
  d.host.batches.push_back({0x1D, 0x2E, 0xAE, 0x9D});  // Ctrl-C
  d.host.Type("x");
  Registers r;
  r.ah(0x01);
  r = d.Int21(r);
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(r.al(), 'x');
  EXPECT_EQ(d.Row(0), "^C");
  EXPECT_EQ(d.Row(1), "x") << "echoed after the ^C line";
}

}  // namespace
