#include <gtest/gtest.h>

#include "dos_fixture.h"

namespace {

using dos_test::DosMachine;
using machine::FarPtr;
using machine::Registers;

constexpr FarPtr BufferAt{0x8000, 0x0000};

TEST(DosConsole, BufferedInputEditsTheLine) {
  struct Case {
    const char* intent;
    const char* keys;
    uint8_t size;  // the buffer's size byte: characters plus the CR
    const char* line;
    int bells;
  };
  const Case cases[] = {
      {"typed text up to ENTER", "dir\r", 20, "dir", 0},
      {"backspace takes the last character back", "ab\bc\r", 20, "ac", 0},
      {"backspace on an empty line does nothing", "\b\bx\r", 20, "x", 0},
      {"ESC starts the line again",
       "ab\x1b"
       "cd\r",
       20, "cd", 0},
      {"a full buffer refuses more with a bell", "abcd\r", 3, "ab", 2},
  };
  for (const Case& k : cases) {
    DosMachine d;
    int bells = 0;
    d.host.Type(k.keys);
    d.m.memory().SetByte(BufferAt, k.size);
    // DOS's bell is a BEL written to the console, through the BIOS teletype.
    machine::FarPtr video = d.m.Vector(0x10);
    d.m.InstallRoutine({0x9000, 0}, [&, video](Registers& v) {
      if (v.ah() == 0x0E && v.al() == 0x07) ++bells;
      d.m.CallHandler(video, v);
    });
    d.m.SetVector(0x10, {0x9000, 0});
    Registers r;
    r.ah(0x0A);
    r.ds = BufferAt.seg;
    r.dx = BufferAt.off;
    d.Int21(r);
    uint8_t count = d.m.memory().Byte(BufferAt + 1);
    std::string line;
    for (uint8_t i = 0; i < count; ++i) line += char(d.m.memory().Byte(BufferAt + uint32_t(2 + i)));
    EXPECT_EQ(line, k.line) << k.intent;
    EXPECT_EQ(d.m.memory().Byte(BufferAt + uint32_t(2 + count)), '\r') << k.intent;
    EXPECT_EQ(bells, k.bells) << k.intent;
  }
}

TEST(DosConsole, ReadingConHandsOutALineWithItsLineEnd) {
  DosMachine d;
  d.host.Type("ab\r");
  std::string got;
  for (int i = 0; i < 2; ++i) {
    Registers r;
    r.ah(0x3F);
    r.bx = 0;
    r.cx = 2;
    r.ds = BufferAt.seg;
    r.dx = BufferAt.off;
    r = d.Int21(r);
    for (uint16_t j = 0; j < r.ax; ++j) got += char(d.m.memory().Byte(BufferAt + j));
  }
  EXPECT_EQ(got, "ab\r\n");
  EXPECT_EQ(d.Row(0), "ab");
}

TEST(DosConsole, ExtendedKeysComeInTwoReads) {
  DosMachine d;
  d.host.batches.push_back({0x3B, 0xBB});  // F1
  std::vector<uint8_t> got;
  for (int i = 0; i < 2; ++i) {
    Registers r;
    r.ah(0x07);
    got.push_back(d.Int21(r).al());
  }
  EXPECT_EQ(got, (std::vector<uint8_t>{0x00, 0x3B}));
  d.host.batches.push_back({});  // the host has nothing more for now
  Registers poll;
  poll.ah(0x06);
  poll.dl(0xFF);
  EXPECT_TRUE(d.Int21(poll).Zero()) << "direct input without a key: ZF set, no wait";
}

}  // namespace
