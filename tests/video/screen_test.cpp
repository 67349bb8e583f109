#include "video/screen.h"

#include <gtest/gtest.h>

#include "platform/bios/bda.h"
#include "support/morvel_fixture.h"
#include "video/windows.h"

namespace {

using machine::Adapter;
using morvel::DisplayKind;
using testing_support::MorvelOnBareMachine;

machine::Config Pc(Adapter a, uint8_t mode = 0, uint8_t rows = 25) {
  machine::Config c;
  c.adapter = a;
  c.initialMode = mode;
  c.rows = rows;
  return c;
}

struct DetectionCase {
  const char* intent;
  machine::Config config;
  DisplayKind display;
  uint16_t segment;
  uint8_t rows;
  bool retraceWait;
};

TEST(DetectVideo, ArrivesAtEachAdapter) {
  const DetectionCase cases[] = {
      {"monochrome adapter in mode 7", Pc(Adapter::Mda), DisplayKind::Monochrome, 0xB000, 25, false},
      {"a CGA waits for retraces", Pc(Adapter::Cga), DisplayKind::Cga, 0xB800, 25, true},
      {"colour EGA in 25 rows", Pc(Adapter::Ega), DisplayKind::Ega, 0xB800, 25, false},
      {"colour EGA in 43 rows", Pc(Adapter::Ega, 0, 43), DisplayKind::Ega, 0xB800, 43, false},
      {"colour EGA in mode 7 counts as a monochrome adapter", Pc(Adapter::Ega, 7), DisplayKind::Monochrome,
       0xB000, 25, false},
      {"monochrome EGA in mode 7", Pc(Adapter::EgaMono), DisplayKind::Ega, 0xB000, 25, false},
      {"monochrome EGA in a colour mode counts as a CGA", Pc(Adapter::EgaMono, 3), DisplayKind::Cga, 0xB800,
       25, true},
      {"MCGA keeps 25 rows", Pc(Adapter::Mcga), DisplayKind::Mcga, 0xB800, 25, false},
      {"VGA in 25 rows", Pc(Adapter::Vga), DisplayKind::Vga, 0xB800, 25, false},
      {"VGA in 43 rows", Pc(Adapter::Vga, 0, 43), DisplayKind::Vga, 0xB800, 43, false},
      {"VGA in 50 rows", Pc(Adapter::Vga, 0, 50), DisplayKind::Vga, 0xB800, 50, false},
      {"VGA in mode 7 uses segment B000h", Pc(Adapter::Vga, 7), DisplayKind::Vga, 0xB000, 25, false},
  };
  for (const auto& c : cases) {
    MorvelOnBareMachine pc(c.config);
    morvel::DetectVideo(pc.m);
    const auto& v = pc.m.video();
    EXPECT_EQ(v.DisplayType, c.display) << c.intent;
    EXPECT_EQ(v.VideoSegment, c.segment) << c.intent;
    EXPECT_EQ(v.ScreenRows, c.rows) << c.intent;
    EXPECT_EQ(bool(v.RetraceWait), c.retraceWait) << c.intent;
    EXPECT_EQ(bool(pc.m.runtime().console.retraceWait), c.retraceWait) << c.intent << " (console)";
    EXPECT_EQ(v.ScreenColumns, 80) << c.intent;
  }
}

TEST(DetectVideo, ActivePageMovesTheSegment) {
  MorvelOnBareMachine pc(Pc(Adapter::Vga));
  pc.mach.Interrupt(0x10, 0x0501);  // select page 1
  morvel::DetectVideo(pc.m);
  EXPECT_EQ(pc.m.video().ActivePage, 1);
  EXPECT_EQ(pc.m.video().VideoSegment, 0xB800 + 4096 / 16);
}

TEST(DirectWrite, WritesCellsWithoutMovingTheCursor) {
  MorvelOnBareMachine pc;
  morvel::DetectVideo(pc.m);
  morvel::SetCursorPosition(pc.m, 5, 5);
  morvel::DirectWrite(pc.m, "Hi", 2, 80, 0x1E);
  EXPECT_EQ(pc.RowText(2, 80, 1), "H");
  EXPECT_EQ(pc.RowText(3, 1, 1), "i") << "past column 80 the text goes on at the next row";
  EXPECT_EQ(pc.AttrAt(3, 1), 0x1E);
  auto cursor = morvel::GetCursorPosition(pc.m);
  EXPECT_EQ(cursor.column, 5);
  EXPECT_EQ(cursor.row, 5);
}

TEST(DirectWrite, EmptyTextChangesNothing) {
  MorvelOnBareMachine pc(Pc(Adapter::Cga));
  morvel::DetectVideo(pc.m);
  std::vector<uint8_t> before(4000), after(4000);
  pc.mach.memory().Read(0xB8000, before);
  uint64_t reads = pc.mach.StatusReads();
  morvel::DirectWrite(pc.m, "", 1, 1, 0x4F);
  pc.mach.memory().Read(0xB8000, after);
  EXPECT_EQ(before, after);
  EXPECT_EQ(pc.mach.StatusReads(), reads) << "no retrace wait for nothing";
}

TEST(DirectWrite, WaitsForRetracesOnlyOnACga) {
  for (Adapter a : {Adapter::Cga, Adapter::Vga}) {
    MorvelOnBareMachine pc(Pc(a));
    morvel::DetectVideo(pc.m);
    uint64_t reads = pc.mach.StatusReads();
    morvel::DirectWrite(pc.m, "snow", 1, 1, 0x07);
    EXPECT_EQ(pc.RowText(1, 1, 4), "snow");
    EXPECT_EQ(pc.mach.StatusReads() > reads, a == Adapter::Cga);
  }
}

TEST(CopyCells, OverlappingAreasKeepTheirContent) {
  MorvelOnBareMachine pc;
  morvel::DetectVideo(pc.m);
  auto& mem = pc.mach.memory();
  const machine::FarPtr buffer{0x5000, 0};
  for (uint16_t i = 0; i < 10; ++i) mem.SetWord(buffer + i * 2u, uint16_t(0x0700 + 'a' + i));
  // Destination above the source, overlapping: must copy from the last cell down.
  morvel::CopyCells(pc.m, buffer, buffer + 4, 8);
  for (uint16_t i = 0; i < 8; ++i) EXPECT_EQ(mem.Word(buffer + 4u + i * 2u), 0x0700 + 'a' + i) << i;
  // And the other way.
  morvel::CopyCells(pc.m, buffer + 4, buffer, 8);
  for (uint16_t i = 0; i < 8; ++i) EXPECT_EQ(mem.Word(buffer + i * 2u), 0x0700 + 'a' + i) << i;
}

TEST(CopyCells, CgaCopiesCellByCellAndEnablesInterruptsAgain) {
  MorvelOnBareMachine pc(Pc(Adapter::Cga));
  morvel::DetectVideo(pc.m);
  auto& mem = pc.mach.memory();
  const machine::FarPtr screen{0xB800, 0};
  for (uint16_t i = 0; i < 6; ++i) mem.SetWord(screen + i * 2u, uint16_t(0x1700 + 'A' + i));
  uint64_t reads = pc.mach.StatusReads();
  morvel::CopyCells(pc.m, screen, screen + 2, 5);  // within one segment, overlapping
  for (uint16_t i = 0; i < 5; ++i) EXPECT_EQ(mem.Word(screen + 2u + i * 2u), 0x1700 + 'A' + i);
  EXPECT_GT(pc.mach.StatusReads(), reads);
  EXPECT_TRUE(pc.mach.InterruptsEnabled());
}

TEST(Cursor, GetSeesTheControllerEvenBehindTheBiossBack) {
  MorvelOnBareMachine pc;
  morvel::DetectVideo(pc.m);
  // Another program moves the cursor through the controller alone: row 10, column 20.
  uint16_t address = 9 * 80 + 19;
  pc.mach.Out(0x3D4, 0x0E);
  pc.mach.Out(0x3D5, uint8_t(address >> 8));
  pc.mach.Out(0x3D4, 0x0F);
  pc.mach.Out(0x3D5, uint8_t(address));
  auto c = morvel::GetCursorPosition(pc.m);
  EXPECT_EQ(c.column, 20);
  EXPECT_EQ(c.row, 10);
  EXPECT_EQ(pc.mach.memory().Word(bios::bda::CursorPositions), 0) << "the BIOS never heard of it";
}

TEST(Cursor, SetMovesBothTheBiosRecordAndTheController) {
  MorvelOnBareMachine pc;
  morvel::DetectVideo(pc.m);
  morvel::SetCursorPosition(pc.m, 80, 25);
  EXPECT_EQ(pc.mach.memory().Word(bios::bda::CursorPositions), 0x184F);
  EXPECT_EQ(pc.mach.crtc().CursorAddress(), 24 * 80 + 79);
  auto c = morvel::GetCursorPosition(pc.m);
  EXPECT_EQ(c.column, 80);
  EXPECT_EQ(c.row, 25);
}

TEST(Cursor, MonochromeControllerPort) {
  MorvelOnBareMachine pc(Pc(Adapter::Mda));
  morvel::DetectVideo(pc.m);
  EXPECT_EQ(pc.mach.memory().Word(bios::bda::CrtcPort), 0x3B4);
  morvel::SetCursorPosition(pc.m, 3, 2);
  auto c = morvel::GetCursorPosition(pc.m);
  EXPECT_EQ(c.column, 3);
  EXPECT_EQ(c.row, 2);
}

}  // namespace
