#include "platform/drivers/network_shell.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_data.h"
#include "platform/dos/dos_fixture.h"
#include "platform/drivers/drivers.h"

namespace {

using machine::FarPtr;
using machine::Registers;

constexpr FarPtr Request{0x2000, 0x0000};
constexpr FarPtr Reply{0x2000, 0x0010};
constexpr uint8_t Untouched = 0xAA;  // what the reply holds before the call, after its length word

using ReplyBytes = std::array<uint8_t, 7>;  // length word, access level, object number

// A PC booted as the host boots it: BIOS, DOS, then the drivers the settings ask for.
struct NetworkPc {
  explicit NetworkPc(bool networkShell) : m(machine::Config{.networkShell = networkShell}) {
    bios::InstallBios(m);
    dos = std::make_unique<dos::Dos>(m, dos::Settings{.driveC = folder.path(), .date = {1994, 3, 15}});
    drivers::InstallDrivers(m, *dos);
  }

  // INT 21h function E3h with a request of the given length and sub-function and a reply buffer
  // with the given room, its bytes after the length word preset; the status comes back in AL.
  uint8_t Bindery(uint16_t requestLength, uint8_t subfunction, uint16_t replyRoom,
                  uint8_t preset = Untouched) {
    auto& mem = m.memory();
    mem.SetWord(Request, requestLength);
    mem.SetByte(Request + 2, subfunction);
    mem.SetWord(Reply, replyRoom);
    mem.Fill((Reply + 2).Linear(), 5, preset);
    Registers r;
    r.ah(drivers::BinderyServices);
    r.al(0x5A);
    r.ds = Request.seg;
    r.si = Request.off;
    r.es = Reply.seg;
    r.di = Reply.off;
    m.Interrupt(0x21, r);
    return r.al();
  }
  ReplyBytes ReplyNow() const {
    ReplyBytes bytes{};
    for (uint32_t i = 0; i < bytes.size(); ++i) bytes[i] = m.memory().Byte(Reply + i);
    return bytes;
  }
  // A resident program's check: the access-level request with the object number preset to 0;
  // logged in when the call returns 0 and the object number is not 0.
  bool LoggedIn() {
    uint8_t status = Bindery(0x0001, drivers::GetBinderyAccessLevel, 0x0005, 0);
    return status == 0 && m.memory().Dword(Reply + 3) != 0;
  }

  dos_test::TempFolder folder;
  machine::Machine m;
  std::unique_ptr<dos::Dos> dos;
};

TEST(NetworkShell, BinderyAnswers) {
  constexpr uint8_t U = Untouched;
  struct Case {
    const char* intent;
    bool shell;
    uint32_t loggedInAs;  // 0: no log-in
    uint16_t requestLength;
    uint8_t subfunction;
    uint16_t replyRoom;
    uint8_t status;
    ReplyBytes reply;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"no shell: DOS returns 0 and leaves the reply alone",
       false, 0,          1, 0x46, 5, 0x00, {5, 0, U, U, U, U, U}},
      {"shell, not logged in: object 0",
       true,  0,          1, 0x46, 5, 0x00, {5, 0, 0x00, 0, 0, 0, 0}},
      {"shell, logged in: the access level and the object number, high byte first",
       true,  0x0B000042, 1, 0x46, 5, 0x00, {5, 0, 0x11, 0x0B, 0x00, 0x00, 0x42}},
      {"a larger reply buffer keeps its length word",
       true,  0x00000001, 1, 0x46, 9, 0x00, {9, 0, 0x11, 0, 0, 0, 1}},
      {"another sub-function fails, the reply untouched",
       true,  0x0B000042, 1, 0x45, 5, 0xFF, {5, 0, U, U, U, U, U}},
      {"a request with no sub-function fails",
       true,  0x0B000042, 0, 0x46, 5, 0xFF, {5, 0, U, U, U, U, U}},
      {"a reply with room for 4 bytes fails, nothing written",
       true,  0x0B000042, 1, 0x46, 4, 0xFF, {4, 0, U, U, U, U, U}},
  };
  // clang-format on
  for (const Case& c : cases) {
    NetworkPc pc(c.shell);
    if (c.loggedInAs != 0) {
      ASSERT_TRUE(drivers::NetworkLogIn(pc.m, c.loggedInAs)) << c.intent;
    }
    EXPECT_EQ(pc.Bindery(c.requestLength, c.subfunction, c.replyRoom), c.status) << c.intent;
    EXPECT_EQ(pc.ReplyNow(), c.reply) << c.intent;
  }
}

TEST(NetworkShell, LogInAfterStart) {
  NetworkPc pc(true);
  EXPECT_FALSE(pc.LoggedIn()) << "loaded, nobody logged in";
  EXPECT_FALSE(drivers::NetworkLogIn(pc.m, 0)) << "object 0 is nobody";
  EXPECT_FALSE(pc.LoggedIn());

  ASSERT_TRUE(drivers::NetworkLogIn(pc.m, 0x00000100));
  EXPECT_TRUE(pc.LoggedIn()) << "the next call sees the log-in";
  EXPECT_EQ(drivers::NetworkShellState(pc.m.memory()).objectNumber[2], 0x01) << "kept in the shell's block";

  ASSERT_TRUE(drivers::NetworkLogOut(pc.m));
  EXPECT_FALSE(pc.LoggedIn());
}

TEST(NetworkShell, NoShellNoLogIn) {
  NetworkPc pc(false);
  EXPECT_FALSE(drivers::NetworkShellLoaded(pc.m.memory()));
  EXPECT_FALSE(drivers::NetworkLogIn(pc.m, 0x00000100));
  EXPECT_FALSE(drivers::NetworkLogOut(pc.m));
  EXPECT_FALSE(pc.LoggedIn());
  EXPECT_EQ(pc.m.Vector(0x21), dos::entry::Int21);
}

TEST(NetworkShell, HooksDosAndChainsTheRest) {
  NetworkPc pc(true);
  EXPECT_EQ(pc.m.Vector(0x21), drivers::NetworkShellEntry);
  EXPECT_EQ(drivers::NetworkShellState(pc.m.memory()).nextInt21, dos::entry::Int21);

  drivers::InstallNetworkShell(pc.m);  // loaded twice: the second load must not hook over itself
  ASSERT_EQ(drivers::NetworkShellState(pc.m.memory()).nextInt21, dos::entry::Int21);

  Registers version = pc.m.Interrupt(0x21, 0x3000);
  EXPECT_EQ(version.al(), 5) << "DOS answers what the shell passes on";
  EXPECT_EQ(version.ah(), 0);

  Registers r;
  r.ah(0x2A);
  pc.m.Interrupt(0x21, r);
  EXPECT_EQ(r.cx, 1994);
  EXPECT_EQ(r.dh(), 3);
  EXPECT_EQ(r.dl(), 15);
}

TEST(NetworkShell, StateIsTheGuestBlock) {
  NetworkPc pc(true);
  drivers::NetworkShellBlock& b = drivers::NetworkShellState(pc.m.memory());
  b.accessLevel = 0x33;
  b.objectNumber[3] = 0x07;
  EXPECT_EQ(pc.Bindery(1, 0x46, 5), 0x00);
  EXPECT_EQ(pc.ReplyNow(), (ReplyBytes{5, 0, 0x33, 0, 0, 0, 0x07}));
}

}  // namespace
