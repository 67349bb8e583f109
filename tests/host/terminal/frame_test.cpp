/*
 * Checks how CaptureFrame turns video memory, the BIOS data area and the CRT controller's
 * registers into a Frame of cells. The fixture writes that state directly into a machine; a test
 * then changes the part it is about, captures a frame and compares. The data area supplies the
 * mode and the screen size, while the controller supplies the displayed page and the cursor. Tests
 * that loop over cases on the fixture's machine must set again whatever an earlier case changed.
 */
#include "host/terminal/frame.h"

#include <gtest/gtest.h>

#include "platform/bios/bda.h"

namespace {

using machine::Crtc;

// Linear base addresses of the two text buffers: mode 7 is read from MonoText, the other text
// modes tested here from ColourText.
constexpr uint32_t ColourText = 0xB8000;
constexpr uint32_t MonoText = 0xB0000;

// A machine left in a text mode as the video BIOS would leave it; no BIOS is run.
struct FrameTest : ::testing::Test {
  FrameTest() { SetMode(3, 80, 25); }

  void SetMode(uint8_t mode, uint16_t columns, uint8_t rows) {
    m.memory().SetByte(bios::bda::VideoMode, mode);
    m.memory().SetWord(bios::bda::ScreenColumns, columns);
    // The data area holds the last row's index, not the count: 25 rows are stored as 24.
    m.memory().SetByte(bios::bda::RowsMinusOne, uint8_t(rows - 1));
  }
  void Put(uint32_t linear, uint8_t ch, uint8_t attr) {
    m.memory().SetByte(machine::FarPtr::FromLinear(linear), ch);
    m.memory().SetByte(machine::FarPtr::FromLinear(linear + 1), attr);
  }
  void SetStart(uint16_t wordAddress) {
    m.crtc().SetReg(Crtc::StartHigh, uint8_t(wordAddress >> 8));
    m.crtc().SetReg(Crtc::StartLow, uint8_t(wordAddress));
  }
  void SetCursor(uint16_t wordAddress) {
    // The address is split over two byte registers, the cast keeping the low half: word 0FCFh goes
    // in as 0Fh and CFh.
    m.crtc().SetReg(Crtc::CursorHigh, uint8_t(wordAddress >> 8));
    m.crtc().SetReg(Crtc::CursorLow, uint8_t(wordAddress));
  }
  void SetCursorLines(uint8_t start, uint8_t end) {
    m.crtc().SetReg(Crtc::CursorStart, start);
    m.crtc().SetReg(Crtc::CursorEnd, end);
  }

  machine::Machine m;
};

TEST_F(FrameTest, ReadsCellsRowByRowFromColourTextMemory) {
  Put(ColourText, 0xC9, 0x1F);
  Put(ColourText + 2 * 79, 0xBB, 0x1E);
  Put(ColourText + 2 * 80, 'A', 0x70);
  // The last cell has index 24 * 80 + 79 = 1999 and a cell takes two bytes, so it lies at byte
  // offset 3998.
  Put(ColourText + 2 * (24 * 80 + 79), 0xBC, 0x9C);
  host::Frame f = host::CaptureFrame(m);
  ASSERT_FALSE(f.graphics);
  ASSERT_EQ(f.columns, 80);
  ASSERT_EQ(f.rows, 25);
  EXPECT_EQ(f.At(0, 0), (host::Cell{0xC9, 0x1F}));
  EXPECT_EQ(f.At(0, 79), (host::Cell{0xBB, 0x1E}));
  EXPECT_EQ(f.At(1, 0), (host::Cell{'A', 0x70}));
  EXPECT_EQ(f.At(24, 79), (host::Cell{0xBC, 0x9C}));
}

// The display shows the page the CRT controller starts at, whatever the data area's page start
// says: a program that pages by reprogramming the controller is seen.
TEST_F(FrameTest, DisplayedPageIsTheControllersStartAddress) {
  Put(ColourText, 'X', 0x07);
  // Byte offset 1000h is word address 800h, the unit the start registers count in.
  Put(ColourText + 0x1000, 'P', 0x4F);
  m.memory().SetWord(bios::bda::PageStart, 0);
  SetStart(0x0800);  // words: page 1 of 80 x 25
  host::Frame f = host::CaptureFrame(m);
  EXPECT_EQ(f.At(0, 0), (host::Cell{'P', 0x4F}));
}

TEST_F(FrameTest, MonoModeReadsMonoTextMemory) {
  SetMode(7, 80, 25);
  Put(MonoText, 'M', 0x0F);
  Put(ColourText, 'C', 0x1F);
  host::Frame f = host::CaptureFrame(m);
  EXPECT_EQ(f.mode, 7);
  EXPECT_EQ(f.At(0, 0), (host::Cell{'M', 0x0F}));
}

TEST_F(FrameTest, GeometryFromTheDataArea) {
  struct Case {
    machine::Adapter adapter;
    uint8_t mode;
    uint16_t columns;
    uint8_t rows;  // as written to the data area
    int expectColumns, expectRows;
    const char* intent;
  };
  const Case cases[] = {
      {machine::Adapter::Vga, 3, 80, 50, 80, 50, "VGA 50 rows"},
      {machine::Adapter::Ega, 3, 80, 43, 80, 43, "EGA 43 rows"},
      {machine::Adapter::Cga, 3, 80, 50, 80, 25, "CGA keeps no row count: always 25"},
      {machine::Adapter::Mda, 7, 80, 43, 80, 25, "MDA keeps no row count either"},
      {machine::Adapter::Vga, 1, 40, 25, 40, 25, "40-column text"},
      {machine::Adapter::Vga, 3, 0, 1, 80, 25, "a data area not yet set up is the power-on 80 x 25"},
  };
  for (const Case& c : cases) {
    // The adapter is chosen by the constructor's config, so each case builds a machine of its own
    // instead of using the fixture's.
    machine::Machine mc(machine::Config{.adapter = c.adapter});
    mc.memory().SetByte(bios::bda::VideoMode, c.mode);
    mc.memory().SetWord(bios::bda::ScreenColumns, c.columns);
    mc.memory().SetByte(bios::bda::RowsMinusOne, uint8_t(c.rows - 1));
    // Marks the last cell of the expected geometry, 2 * 3999 = 7998 bytes in for 80 x 50. Finding
    // the mark at the back of the cells shows that both the size and the base address are right.
    mc.memory().SetByte(
        machine::FarPtr::FromLinear((c.mode == 7 ? MonoText : ColourText) +
                                    2 * (uint32_t(c.expectColumns) * uint32_t(c.expectRows) - 1)),
        'Z');
    host::Frame f = host::CaptureFrame(mc);
    EXPECT_EQ(f.columns, c.expectColumns) << c.intent;
    EXPECT_EQ(f.rows, c.expectRows) << c.intent;
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_EQ(f.cells.size(), size_t(c.expectColumns * c.expectRows)) << c.intent;
    EXPECT_EQ(f.cells.back().ch, 'Z') << c.intent;
  }
}

TEST_F(FrameTest, GraphicsModesHaveNoCells) {
  for (uint8_t mode : {0x04, 0x06, 0x0D, 0x12, 0x13}) {
    SetMode(mode, 40, 25);
    host::Frame f = host::CaptureFrame(m);
    EXPECT_TRUE(f.graphics) << int(mode);
    EXPECT_EQ(f.mode, mode);
    EXPECT_TRUE(f.cells.empty()) << int(mode);
  }
}

TEST_F(FrameTest, CursorFromTheControllerRelativeToTheStart) {
  struct Case {
    uint16_t start;
    uint16_t cursor;
    uint8_t lineStart, lineEnd;
    bool shown;
    int row, column;
    const char* intent;
  };
  // The position is the cursor address less the start address, split by the columns: FCFh - 800h =
  // 1999, which is row 24, column 79. Offsets on the screen run from 0 to 1999, so one cell before
  // the start and offset 2000 are both expected to be hidden.
  const Case cases[] = {
      {0, 5 * 80 + 10, 6, 7, true, 5, 10, "an underline cursor on page 0"},
      {0x800, 0x800 + 24 * 80 + 79, 0, 7, true, 24, 79, "a block cursor on page 1, last cell"},
      {0, 5 * 80 + 10, 0x26, 7, false, 0, 0, "bit 5 of the start line turns it off"},
      {0, 5 * 80 + 10, 8, 7, false, 0, 0, "a start line past the end line shows nothing"},
      {0x800, 0x7FF, 6, 7, false, 0, 0, "on a page before the displayed one"},
      {0, 80 * 25, 6, 7, false, 0, 0, "just past the last cell"},
  };
  for (const Case& c : cases) {
    SetStart(c.start);
    SetCursor(c.cursor);
    SetCursorLines(c.lineStart, c.lineEnd);
    host::Frame f = host::CaptureFrame(m);
    EXPECT_EQ(f.cursorShown, c.shown) << c.intent;
    // The zeros for row and column in the hidden cases carry no expectation.
    if (c.shown) {
      EXPECT_EQ(f.cursorRow, c.row) << c.intent;
      EXPECT_EQ(f.cursorColumn, c.column) << c.intent;
    }
  }
}

}  // namespace
