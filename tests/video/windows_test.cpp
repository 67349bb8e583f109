#include "video/windows.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/morvel_fixture.h"
#include "video/screen.h"

namespace {

using testing_support::MorvelOnBareMachine;

std::vector<uint8_t> ScreenBytes(MorvelOnBareMachine& pc, int rows = 25) {
  std::vector<uint8_t> bytes(size_t(rows) * 160);
  pc.mach.memory().Read(0xB8000, bytes);
  return bytes;
}

void Scribble(MorvelOnBareMachine& pc, int rows = 25) {
  for (int i = 0; i < rows * 80; ++i) {
    pc.mach.memory().SetWord({0xB800, uint16_t(i * 2)}, uint16_t((i % 7 + 1) << 8 | ('A' + i % 26)));
  }
}

TEST(FramedWindow, DoubleFrameCorners) {
  MorvelOnBareMachine pc;
  morvel::DetectVideo(pc.m);
  morvel::FramedWindow(pc.m, 8, 8, 40, 12, morvel::DoubleFrame, 1, 15);
  EXPECT_EQ(pc.CharAt(8, 8), 0xC9);
  EXPECT_EQ(pc.CharAt(8, 40), 0xBB);
  EXPECT_EQ(pc.CharAt(12, 8), 0xC8);
  EXPECT_EQ(pc.CharAt(12, 40), 0xBC);
  for (int column = 9; column <= 39; ++column) {
    EXPECT_EQ(pc.CharAt(8, column), 0xCD) << column;
    EXPECT_EQ(pc.CharAt(12, column), 0xCD) << column;
  }
  for (int row = 9; row <= 11; ++row) {
    EXPECT_EQ(pc.CharAt(row, 8), 0xBA) << row;
    EXPECT_EQ(pc.CharAt(row, 40), 0xBA) << row;
    EXPECT_EQ(pc.CharAt(row, 20), ' ') << "the inside is cleared";
    EXPECT_EQ(pc.AttrAt(row, 20), 0x1F);
  }
  EXPECT_EQ(pc.AttrAt(8, 8), 0x1F) << "the frame is drawn in the window's colours";
  EXPECT_EQ(pc.AttrAt(13, 8), 0x07) << "nothing below the window";
}

TEST(FramedWindow, SingleFrameCharacters) {
  MorvelOnBareMachine pc;
  morvel::DetectVideo(pc.m);
  morvel::FramedWindow(pc.m, 1, 1, 3, 3, morvel::SingleFrame, 0, 7);
  EXPECT_EQ(pc.RowText(1, 1, 3), "\xDA\xC4\xBF");
  EXPECT_EQ(pc.RowText(2, 1, 3), "\xB3 \xB3");
  EXPECT_EQ(pc.RowText(3, 1, 3), "\xC0\xC4\xD9");
}

TEST(FramedWindow, StyleZeroOnlyFills) {
  MorvelOnBareMachine pc;
  morvel::DetectVideo(pc.m);
  Scribble(pc);
  morvel::FramedWindow(pc.m, 10, 5, 20, 7, morvel::NoFrame, 4, 14);
  for (int row = 5; row <= 7; ++row) {
    for (int column = 10; column <= 20; ++column) {
      EXPECT_EQ(pc.CharAt(row, column), ' ');
      EXPECT_EQ(pc.AttrAt(row, column), 0x4E);
    }
  }
  EXPECT_EQ(pc.CharAt(5, 9), 'A' + (4 * 80 + 8) % 26) << "outside untouched";
}

TEST(FramedWindow, KeepsTheAttributeAndLeavesTheWindow) {
  MorvelOnBareMachine pc;
  morvel::DetectVideo(pc.m);
  auto con = pc.m.console();
  con.SetTextAttr(0x5A);
  morvel::FramedWindow(pc.m, 8, 8, 40, 12, morvel::DoubleFrame, 2, 15);
  EXPECT_EQ(con.TextAttr(), 0x5A);
  EXPECT_EQ(con.WindowLeft(), 8);
  EXPECT_EQ(con.WindowTop(), 8);
  EXPECT_EQ(con.WindowRight(), 40);
  EXPECT_EQ(con.WindowBottom(), 12);
}

TEST(FramedWindow, OneRowHigh) {
  MorvelOnBareMachine pc;
  morvel::DetectVideo(pc.m);
  morvel::FramedWindow(pc.m, 5, 3, 9, 3, morvel::DoubleFrame, 0, 7);
  // The bottom row's corners overwrite the top row's.
  EXPECT_EQ(pc.RowText(3, 5, 5), "\xC8\xCD\xCD\xCD\xBC");
  EXPECT_EQ(pc.AttrAt(2, 5), 0x07);
  EXPECT_EQ(pc.AttrAt(4, 5), 0x07);
}

TEST(ScreenArea, SaveAndRestoreWithFree) {
  MorvelOnBareMachine pc;
  morvel::DetectVideo(pc.m);
  Scribble(pc);
  auto before = ScreenBytes(pc);
  uint32_t freeBefore = pc.m.heap().TotalFree();
  machine::FarPtr block{};
  ASSERT_TRUE(morvel::SaveScreenArea(pc.m, 10, 5, 30, 15, true, block));
  EXPECT_FALSE(block.IsNull());
  EXPECT_EQ(pc.m.heap().TotalFree(), freeBefore - 464) << "21 x 11 cells, in 8-byte granules";
  morvel::FramedWindow(pc.m, 10, 5, 30, 15, morvel::DoubleFrame, 1, 14);
  EXPECT_NE(ScreenBytes(pc), before);
  morvel::RestoreScreenArea(pc.m, 10, 5, 30, 15, true, block);
  EXPECT_EQ(ScreenBytes(pc), before);
  EXPECT_TRUE(block.IsNull());
  EXPECT_EQ(pc.m.heap().TotalFree(), freeBefore);
}

TEST(ScreenArea, SaveRefusesWhenTheHeapLacksTheBlock) {
  MorvelOnBareMachine pc;
  morvel::DetectVideo(pc.m);
  pc.m.heap().Init({0x3000, 0}, {0x3000, 1000});  // a heap of 1000 bytes
  machine::FarPtr block{};
  uint32_t freeBefore = pc.m.heap().TotalFree();
  EXPECT_FALSE(morvel::SaveScreenArea(pc.m, 1, 1, 80, 25, true, block));
  EXPECT_TRUE(block.IsNull());
  EXPECT_EQ(pc.m.heap().TotalFree(), freeBefore);
}

TEST(MainScreenSave, CoversAllFiftyRowsOfAVga) {
  machine::Config c;
  c.rows = 50;
  MorvelOnBareMachine pc(c);
  morvel::DetectVideo(pc.m);
  Scribble(pc, 50);
  auto before = ScreenBytes(pc, 50);
  morvel::SaveMainScreen(pc.m);
  for (int row = 1; row <= 50; ++row) morvel::DirectWrite(pc.m, std::string(80, '*'), row, 1, 0x70);
  morvel::RestoreMainScreen(pc.m);
  EXPECT_EQ(ScreenBytes(pc, 50), before);
  EXPECT_TRUE(pc.m.video().mainScreenSave.IsNull());
}

TEST(MainScreenSave, FailedSaveLeavesTheScreenAsDrawn) {
  MorvelOnBareMachine pc;
  morvel::DetectVideo(pc.m);
  pc.m.heap().Init({0x3000, 0}, {0x3000, 100});
  morvel::SaveMainScreen(pc.m);
  morvel::DirectWrite(pc.m, "kept", 1, 1, 0x07);
  morvel::RestoreMainScreen(pc.m);
  EXPECT_EQ(pc.RowText(1, 1, 4), "kept");
}

}  // namespace
