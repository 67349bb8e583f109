#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/bios/bare_bios.h"
#include "platform/bios/bda.h"
#include "platform/bios/bios.h"
#include "platform/bios/video_answers.h"
#include "platform/bios/video_text.h"
#include "platform/machine/machine.h"
#include "support/interrupt_call.h"

namespace {

using machine::Adapter;
using machine::Config;
using machine::Crtc;
using machine::FarPtr;
namespace bda = bios::bda;

constexpr uint16_t Untouched = 0xFFFF;  // a register value no answer here produces

// A failing case names itself by its line of intent.
template <typename Case>
requires requires(const Case& c) {
  c.intent;
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.intent;
}

// A machine after power-on with its BIOS, reached through INT 10h like a program reaches it.
struct Pc {
  explicit Pc(Config config) : m(config) { bios::InstallBios(m); }

  machine::Registers Int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    return testing_support::Int(m, 0x10, {.ax = ax, .bx = bx, .cx = cx, .dx = dx});
  }
  uint8_t Byte(FarPtr p) const { return m.memory().Byte(p); }
  uint16_t Word(FarPtr p) const { return m.memory().Word(p); }

  // A cell of a text page, counted from 0.
  FarPtr Cell(int row, int column, int page = 0) const {
    uint16_t segment = Byte(bda::VideoMode) == 7 ? 0xB000 : 0xB800;
    return {segment, uint16_t(page * Word(bda::PageLength) + (row * 80 + column) * 2)};
  }
  uint8_t CharAt(int row, int column, int page = 0) const { return Byte(Cell(row, column, page)); }
  uint8_t AttrAt(int row, int column, int page = 0) const { return Byte(Cell(row, column, page) + 1); }
  void Put(int row, int column, uint8_t ch, uint8_t attr, int page = 0) {
    m.memory().SetByte(Cell(row, column, page), ch);
    m.memory().SetByte(Cell(row, column, page) + 1, attr);
  }
  // Every row r of page 0 full of the letter 'A' + r in attribute 10h + r.
  void FillRowsWithLetters(int rows) {
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < 80; ++c) Put(r, c, uint8_t('A' + r), uint8_t(0x10 + r));
    }
  }

  machine::Machine m;
};

Config With(Adapter adapter, uint8_t initialMode = 0, uint8_t rows = 25) {
  Config c;
  c.adapter = adapter;
  c.initialMode = initialMode;
  c.rows = rows;
  return c;
}

// --- What the identification calls answer on each adapter ---

struct IdentityCase {
  const char* intent;
  Config config;
  uint8_t mode;                          // 0Fh AL, also 0040:0049
  bool saveState;                        // 1C00h answers AL=1Ch with a buffer size
  bool addressing;                       // 1200h/BL=32h answers AL=12h
  std::optional<uint16_t> egaBx, egaCx;  // 1200h/BL=10h: BX and CX, or left as FF10h / FFFFh
  std::optional<uint8_t> combination;    // 1A00h: BL (BH 0), or AL left alone
  uint16_t pageLength;                   // 0040:004C
  uint16_t crtcPort;                     // 0040:0063
  uint8_t rowsMinusOne;                  // 0040:0084
  uint8_t charHeight;                    // 0040:0085
  uint16_t equipmentVideo;               // equipment word bits 4-5
};

class VideoBiosIdentity : public testing::TestWithParam<IdentityCase> {};

TEST_P(VideoBiosIdentity, AnswersAsItsAdapter) {
  const IdentityCase& c = GetParam();
  Pc pc(c.config);

  auto mode = pc.Int10(0x0F00);
  EXPECT_EQ(mode.al(), c.mode);
  EXPECT_EQ(mode.ah(), 80);
  EXPECT_EQ(mode.bh(), 0);

  auto state = pc.Int10(0x1C00, Untouched, 0xFFFF);
  EXPECT_EQ(state.al(), c.saveState ? 0x1C : 0x00);
  if (c.saveState) {
    EXPECT_GT(state.bx, 0);
    EXPECT_NE(state.bx, Untouched);
  } else {
    EXPECT_EQ(state.bx, Untouched);
  }

  EXPECT_EQ(pc.Int10(0x1200, 0x0032).al(), c.addressing ? 0x12 : 0x00);

  auto ega = pc.Int10(0x1200, 0xFF10, 0xFFFF);
  EXPECT_EQ(ega.bx, c.egaBx.value_or(0xFF10));
  EXPECT_EQ(ega.cx, c.egaCx.value_or(0xFFFF));
  EXPECT_EQ(ega.al(), 0x00);

  auto dcc = pc.Int10(0x1A00, Untouched);
  if (c.combination) {
    EXPECT_EQ(dcc.al(), 0x1A);
    EXPECT_EQ(dcc.bl(), *c.combination);
    EXPECT_EQ(dcc.bh(), 0x00);
  } else {
    EXPECT_EQ(dcc.al(), 0x00);
    EXPECT_EQ(dcc.bx, Untouched);
  }

  EXPECT_EQ(pc.Byte(bda::VideoMode), c.mode);
  EXPECT_EQ(pc.Word(bda::ScreenColumns), 80);
  EXPECT_EQ(pc.Word(bda::PageLength), c.pageLength);
  EXPECT_EQ(pc.Word(bda::PageStart), 0);
  EXPECT_EQ(pc.Word(bda::CrtcPort), c.crtcPort);
  EXPECT_EQ(pc.Byte(bda::RowsMinusOne), c.rowsMinusOne);
  EXPECT_EQ(pc.Word(bda::CharHeight), c.charHeight);
  EXPECT_EQ(pc.Word(bda::EquipmentWord) & 0x30, c.equipmentVideo);
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, VideoBiosIdentity,
    testing::Values(IdentityCase{"MDA: mode 7, none of the later calls, no rows byte",
                                 With(Adapter::Mda),
                                 7,
                                 false,
                                 false,
                                 {},
                                 {},
                                 {},
                                 4096,
                                 0x3B4,
                                 0,
                                 0,
                                 0x30},
                    IdentityCase{"CGA: mode 3, none of the later calls",
                                 With(Adapter::Cga),
                                 3,
                                 false,
                                 false,
                                 {},
                                 {},
                                 {},
                                 4096,
                                 0x3D4,
                                 0,
                                 0,
                                 0x20},
                    IdentityCase{"colour EGA: colour monitor, 256K, enhanced-display switches",
                                 With(Adapter::Ega),
                                 3,
                                 false,
                                 false,
                                 0x0003,
                                 0x0009,
                                 {},
                                 4096,
                                 0x3D4,
                                 24,
                                 14,
                                 0x20},
                    IdentityCase{"mono EGA: monochrome monitor, mode 7",
                                 With(Adapter::EgaMono),
                                 7,
                                 false,
                                 false,
                                 0x0103,
                                 0x000B,
                                 {},
                                 4096,
                                 0x3B4,
                                 24,
                                 14,
                                 0x30},
                    IdentityCase{"MCGA: 32h and 1Ah, no EGA information",
                                 With(Adapter::Mcga),
                                 3,
                                 false,
                                 true,
                                 {},
                                 {},
                                 0x0B,
                                 4096,
                                 0x3D4,
                                 24,
                                 16,
                                 0x20},
                    IdentityCase{"VGA: every call", With(Adapter::Vga), 3, true, true, 0x0003, 0x0009, 0x08,
                                 4096, 0x3D4, 24, 16, 0x20},
                    IdentityCase{"VGA in mode 7: monochrome answers", With(Adapter::Vga, 7), 7, true, true,
                                 0x0103, 0x000B, 0x07, 4096, 0x3B4, 24, 16, 0x30},
                    IdentityCase{"colour EGA with the MDA beside it in mode 7: the EGA still says colour",
                                 With(Adapter::Ega, 7),
                                 7,
                                 false,
                                 false,
                                 0x0003,
                                 0x0003,
                                 {},
                                 4096,
                                 0x3B4,
                                 24,
                                 14,
                                 0x30},
                    IdentityCase{"mono EGA with the CGA beside it in mode 3: the EGA still says mono",
                                 With(Adapter::EgaMono, 3),
                                 3,
                                 false,
                                 false,
                                 0x0103,
                                 0x0005,
                                 {},
                                 4096,
                                 0x3D4,
                                 24,
                                 8,
                                 0x20},
                    IdentityCase{"VGA with 43 rows: 8x8 font, two 4K blocks a page",
                                 With(Adapter::Vga, 0, 43), 3, true, true, 0x0003, 0x0009, 0x08, 8192, 0x3D4,
                                 42, 8, 0x20},
                    IdentityCase{"VGA with 50 rows", With(Adapter::Vga, 0, 50), 3, true, true, 0x0003, 0x0009,
                                 0x08, 8192, 0x3D4, 49, 8, 0x20},
                    IdentityCase{"EGA with 43 rows",
                                 With(Adapter::Ega, 0, 43),
                                 3,
                                 false,
                                 false,
                                 0x0003,
                                 0x0009,
                                 {},
                                 8192,
                                 0x3D4,
                                 42,
                                 8,
                                 0x20},
                    IdentityCase{"EGA cannot do 50 rows: 25",
                                 With(Adapter::Ega, 0, 50),
                                 3,
                                 false,
                                 false,
                                 0x0003,
                                 0x0009,
                                 {},
                                 4096,
                                 0x3D4,
                                 24,
                                 14,
                                 0x20},
                    IdentityCase{"MCGA cannot do 43 rows: 25",
                                 With(Adapter::Mcga, 0, 43),
                                 3,
                                 false,
                                 true,
                                 {},
                                 {},
                                 0x0B,
                                 4096,
                                 0x3D4,
                                 24,
                                 16,
                                 0x20},
                    IdentityCase{"an MDA asked for mode 3 starts in its own mode 7",
                                 With(Adapter::Mda, 3),
                                 7,
                                 false,
                                 false,
                                 {},
                                 {},
                                 {},
                                 4096,
                                 0x3B4,
                                 0,
                                 0,
                                 0x30},
                    IdentityCase{"a CGA asked for mode 7 starts in mode 3",
                                 With(Adapter::Cga, 7),
                                 3,
                                 false,
                                 false,
                                 {},
                                 {},
                                 {},
                                 4096,
                                 0x3D4,
                                 0,
                                 0,
                                 0x20}),
    [](const testing::TestParamInfo<IdentityCase>& info) { return "Case" + std::to_string(info.index); });

// --- The screen layer's detection, step by step, on the answers ---

enum DisplayType { MonoAdapter = 0, CgaType = 1, EgaType = 2, McgaType = 3, VgaType = 4 };

struct Detected {
  uint8_t mode = 0;
  uint8_t columns = 0;
  uint16_t segment = 0;
  uint8_t rows = 0;
  int type = -1;
  bool retraceWait = false;
};

// The start-up detection of the screen layer, each step as the program takes it.
Detected DetectVideo(Pc& pc) {
  Detected d;
  auto r = pc.Int10(0x0F00);  // 1
  d.mode = r.al();
  d.columns = r.ah();
  d.retraceWait = false;  // 2
  d.rows = 25;
  d.segment = d.mode == 7 ? 0xB000 : uint16_t(0xB800 + pc.Word(bda::PageStart) / 16);  // 3
  auto rowsFromBios = [&] { d.rows = uint8_t(pc.Byte(bda::RowsMinusOne) + 1); };       // 8
  if (pc.Int10(0x1C00, 0, 0xFFFF).al() == 0x1C) {                                      // 4
    d.type = VgaType;
    rowsFromBios();
    return d;
  }
  if (pc.Int10(0x1200, 0x0032).al() == 0x12) {  // 5
    d.type = McgaType;
    return d;
  }
  r = pc.Int10(0x1200, 0xFF10, 0xFFFF);  // 6
  bool activeEga = r.cx != 0xFFFF && ((r.bh() == 0 && d.mode != 7) || (r.bh() == 1 && d.mode == 7));
  if (activeEga) {
    d.type = EgaType;
    rowsFromBios();
    return d;
  }
  if (d.mode == 7) {  // 7
    d.type = MonoAdapter;
  } else {
    d.type = CgaType;
    d.retraceWait = true;
  }
  return d;
}

struct DetectCase {
  const char* intent;
  Config config;
  std::optional<uint8_t> setMode;  // a mode set through INT 10h before the program starts
  int type;
  uint8_t rows;
  bool retraceWait;
  uint16_t segment;
};

class VideoBiosDetection : public testing::TestWithParam<DetectCase> {};

TEST_P(VideoBiosDetection, ProgramFindsItsAdapter) {
  const DetectCase& c = GetParam();
  Pc pc(c.config);
  if (c.setMode) pc.Int10(*c.setMode);
  Detected d = DetectVideo(pc);
  EXPECT_EQ(d.type, c.type);
  EXPECT_EQ(d.rows, c.rows);
  EXPECT_EQ(d.retraceWait, c.retraceWait);
  EXPECT_EQ(d.segment, c.segment);
  EXPECT_EQ(d.columns, 80);
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, VideoBiosDetection,
    testing::Values(
        DetectCase{"MDA", With(Adapter::Mda), {}, MonoAdapter, 25, false, 0xB000},
        DetectCase{"CGA, with the retrace waits", With(Adapter::Cga), {}, CgaType, 25, true, 0xB800},
        DetectCase{"colour EGA", With(Adapter::Ega), {}, EgaType, 25, false, 0xB800},
        DetectCase{"mono EGA", With(Adapter::EgaMono), {}, EgaType, 25, false, 0xB000},
        DetectCase{"MCGA", With(Adapter::Mcga), {}, McgaType, 25, false, 0xB800},
        DetectCase{"VGA", With(Adapter::Vga), {}, VgaType, 25, false, 0xB800},
        DetectCase{"colour EGA whose current mode is 7 counts as a monochrome adapter",
                   With(Adapter::Ega, 7),
                   {},
                   MonoAdapter,
                   25,
                   false,
                   0xB000},
        DetectCase{"mono EGA with a colour mode counts as a CGA",
                   With(Adapter::EgaMono, 3),
                   {},
                   CgaType,
                   25,
                   true,
                   0xB800},
        DetectCase{"the same when a program switched the colour EGA to mode 7", With(Adapter::Ega), 0x0007,
                   MonoAdapter, 25, false, 0xB000},
        DetectCase{"... and the mono EGA to mode 3", With(Adapter::EgaMono), 0x0003, CgaType, 25, true,
                   0xB800},
        DetectCase{"VGA with 43 rows", With(Adapter::Vga, 0, 43), {}, VgaType, 43, false, 0xB800},
        DetectCase{"VGA with 50 rows", With(Adapter::Vga, 0, 50), {}, VgaType, 50, false, 0xB800},
        DetectCase{"EGA with 43 rows", With(Adapter::Ega, 0, 43), {}, EgaType, 43, false, 0xB800},
        DetectCase{
            "a CGA asked for 50 rows has 25", With(Adapter::Cga, 0, 50), {}, CgaType, 25, true, 0xB800},
        DetectCase{"VGA in mode 7 with 50 rows", With(Adapter::Vga, 7, 50), {}, VgaType, 50, false, 0xB000}),
    [](const testing::TestParamInfo<DetectCase>& info) { return "Case" + std::to_string(info.index); });

TEST(VideoBiosDetection, ThePageStartMovesTheVideoSegment) {
  Pc pc(With(Adapter::Vga));
  pc.Int10(0x0501);
  EXPECT_EQ(DetectVideo(pc).segment, 0xB900);
}

// --- The cursor ---

TEST(VideoBiosCursor, PositionFollowsIntoTheControllerOnlyForTheActivePage) {
  Pc pc(With(Adapter::Vga));
  pc.Int10(0x0200, 0x0000, 0, 0x050A);  // page 0, row 5, column 10
  EXPECT_EQ(pc.Int10(0x0300, 0x0000).dx, 0x050A);
  EXPECT_EQ(pc.Word(bda::CursorPositions), 0x050A);
  EXPECT_EQ(pc.m.crtc().CursorAddress(), 5 * 80 + 10);

  pc.Int10(0x0200, 0x0100, 0, 0x0203);  // page 1: kept, but not shown
  EXPECT_EQ(pc.Int10(0x0300, 0x0100).dx, 0x0203);
  EXPECT_EQ(pc.Word(bda::CursorPositions + 2), 0x0203);
  EXPECT_EQ(pc.m.crtc().CursorAddress(), 5 * 80 + 10);

  pc.Int10(0x0501);  // page 1 shown: its cursor, counted from the page's start
  EXPECT_EQ(pc.m.crtc().CursorAddress(), 4096 / 2 + 2 * 80 + 3);
  EXPECT_EQ(pc.Int10(0x0F00).bh(), 1);
}

TEST(VideoBiosCursor, ControllerCursorUsesTheCurrentRowLength) {
  Pc pc(With(Adapter::Vga, 0, 50));
  pc.Int10(0x0200, 0x0000, 0, 0x3100);  // row 49
  EXPECT_EQ(pc.m.crtc().CursorAddress(), 49 * 80);
}

struct ShapeCase {
  const char* intent;
  Config config;
  uint16_t shape;     // CX of 01h
  uint8_t crtcStart;  // what the controller gets
  uint8_t crtcEnd;
  bool hidden;
};

class VideoBiosCursorShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(VideoBiosCursorShape, ControllerGetsTheShapeForItsCell) {
  const ShapeCase& c = GetParam();
  Pc pc(c.config);
  pc.Int10(0x0100, 0, c.shape);
  EXPECT_EQ(pc.Word(bda::CursorShape), c.shape);
  EXPECT_EQ(pc.Int10(0x0300, 0x0000).cx, c.shape) << "03h reports the shape as it was given";
  EXPECT_EQ(pc.m.crtc().Reg(Crtc::CursorStart), c.crtcStart);
  EXPECT_EQ(pc.m.crtc().Reg(Crtc::CursorEnd), c.crtcEnd);
  EXPECT_EQ(pc.m.crtc().CursorHidden(), c.hidden);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, VideoBiosCursorShape,
    testing::Values(ShapeCase{"CGA takes the lines as they are", With(Adapter::Cga), 0x0607, 6, 7, false},
                    ShapeCase{"VGA maps the underline onto its 16-line cell", With(Adapter::Vga), 0x0607,
                              0x0D, 0x0E, false},
                    ShapeCase{"EGA onto its 14-line cell", With(Adapter::Ega), 0x0607, 0x0B, 0x0C, false},
                    ShapeCase{"a full block stays full", With(Adapter::Vga), 0x0007, 0x00, 0x0E, false},
                    ShapeCase{"50 rows: an 8-line cell needs no mapping", With(Adapter::Vga, 0, 50), 0x0607,
                              6, 7, false},
                    ShapeCase{"MDA lines are its own", With(Adapter::Mda), 0x0B0C, 0x0B, 0x0C, false},
                    ShapeCase{"bit 5 of CH hides it", With(Adapter::Vga), 0x2000, 0x20, 0x00, true},
                    ShapeCase{"hidden on a CGA too", With(Adapter::Cga), 0x2607, 0x26, 0x07, true}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return "Case" + std::to_string(info.index); });

TEST(VideoBiosCursorShape, PowerOnShapeIsTheAdaptersOwn) {
  struct Case {
    Adapter adapter;
    uint16_t shape;  // 0040:0060
  };
  for (Case c : {Case{Adapter::Mda, 0x0B0C}, Case{Adapter::Cga, 0x0607}, Case{Adapter::Ega, 0x0607},
                 Case{Adapter::EgaMono, 0x0B0C}, Case{Adapter::Vga, 0x0607}}) {
    Pc pc(With(c.adapter));
    EXPECT_EQ(pc.Word(bda::CursorShape), c.shape) << int(c.adapter);
    EXPECT_FALSE(pc.m.crtc().CursorHidden()) << int(c.adapter);
  }
}

// --- Pages ---

struct PageCase {
  const char* intent;
  Config config;
  uint8_t page;
  bool selected;
};

class VideoBiosPages : public testing::TestWithParam<PageCase> {};

TEST_P(VideoBiosPages, SelectsOnlyPagesTheMemoryHolds) {
  const PageCase& c = GetParam();
  Pc pc(c.config);
  uint16_t length = pc.Word(bda::PageLength);
  pc.Int10(uint16_t(0x0500 | c.page));
  uint8_t page = c.selected ? c.page : 0;
  EXPECT_EQ(pc.Byte(bda::ActivePage), page);
  EXPECT_EQ(pc.Word(bda::PageStart), page * length);
  EXPECT_EQ(pc.m.crtc().StartAddress(), page * length / 2);
  EXPECT_EQ(pc.m.crtc().CursorAddress(), page * length / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, VideoBiosPages,
    testing::Values(PageCase{"VGA has eight 80x25 pages", With(Adapter::Vga), 7, true},
                    PageCase{"... and four of 50 rows", With(Adapter::Vga, 0, 50), 3, true},
                    PageCase{"no fifth of 50 rows", With(Adapter::Vga, 0, 50), 4, false},
                    PageCase{"CGA has four", With(Adapter::Cga), 3, true},
                    PageCase{"CGA has no fifth", With(Adapter::Cga), 4, false},
                    PageCase{"MDA has one", With(Adapter::Mda), 1, false},
                    PageCase{"no page 8 anywhere", With(Adapter::Vga), 8, false}),
    [](const testing::TestParamInfo<PageCase>& info) { return "Case" + std::to_string(info.index); });

// --- Scrolling ---

struct Probe {
  int row;
  int column;
  uint8_t ch;
  uint8_t attr;
};

struct ScrollCase {
  const char* intent;
  uint16_t ax;  // 06h/07h with the line count
  uint16_t cx;  // top-left row, column
  uint16_t dx;  // bottom-right row, column
  std::vector<Probe> probes;
};

class VideoBiosScroll : public testing::TestWithParam<ScrollCase> {};

TEST_P(VideoBiosScroll, MovesTheWindowAndFillsWithTheAttribute) {
  const ScrollCase& c = GetParam();
  Pc pc(With(Adapter::Vga));
  pc.FillRowsWithLetters(25);
  pc.Int10(c.ax, 0x1E00, c.cx, c.dx);
  for (const Probe& p : c.probes) {
    EXPECT_EQ(pc.CharAt(p.row, p.column), p.ch) << "row " << p.row << " column " << p.column;
    EXPECT_EQ(pc.AttrAt(p.row, p.column), p.attr) << "row " << p.row << " column " << p.column;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, VideoBiosScroll,
    testing::Values(
        ScrollCase{"up one line inside rows 2-5, columns 10-20",
                   0x0601,
                   0x020A,
                   0x0514,
                   {{2, 10, 'D', 0x13},
                    {4, 20, 'F', 0x15},
                    {5, 10, ' ', 0x1E},
                    {5, 20, ' ', 0x1E},
                    {2, 9, 'C', 0x12},
                    {2, 21, 'C', 0x12},
                    {1, 10, 'B', 0x11},
                    {6, 10, 'G', 0x16}}},
        ScrollCase{"down two lines",
                   0x0702,
                   0x020A,
                   0x0514,
                   {{2, 10, ' ', 0x1E},
                    {3, 15, ' ', 0x1E},
                    {4, 10, 'C', 0x12},
                    {5, 20, 'D', 0x13},
                    {5, 21, 'F', 0x15},
                    {1, 10, 'B', 0x11}}},
        ScrollCase{"zero lines clears the window",
                   0x0600,
                   0x020A,
                   0x0514,
                   {{2, 10, ' ', 0x1E}, {5, 20, ' ', 0x1E}, {6, 20, 'G', 0x16}}},
        ScrollCase{"more lines than the window holds clears it too",
                   0x0709,
                   0x020A,
                   0x0514,
                   {{2, 10, ' ', 0x1E}, {5, 20, ' ', 0x1E}, {1, 20, 'B', 0x11}}},
        ScrollCase{"corners past the screen stop at its edge",
                   0x0601,
                   0x1600,
                   0xFFFF,
                   {{22, 0, 'X', 0x27}, {23, 79, 'Y', 0x28}, {24, 79, ' ', 0x1E}, {21, 0, 'V', 0x25}}},
        ScrollCase{
            "crossed corners do nothing", 0x0601, 0x0505, 0x0202, {{2, 2, 'C', 0x12}, {5, 5, 'F', 0x15}}}),
    [](const testing::TestParamInfo<ScrollCase>& info) { return "Case" + std::to_string(info.index); });

TEST(VideoBiosScroll, ScrollsTheActivePage) {
  Pc pc(With(Adapter::Vga));
  pc.Int10(0x0501);
  pc.Put(1, 0, 'p', 0x07, 1);
  pc.Put(1, 0, 'q', 0x07, 0);
  pc.Int10(0x0601, 0x0700, 0x0000, 0x184F);
  EXPECT_EQ(pc.CharAt(0, 0, 1), 'p');
  EXPECT_EQ(pc.CharAt(1, 0, 0), 'q');
}

// --- Writing characters ---

TEST(VideoBiosWrite, WriteAndReadAtTheCursorWhichStays) {
  Pc pc(With(Adapter::Vga));
  pc.Int10(0x0200, 0, 0, 0x034E);  // row 3, column 78
  pc.Int10(0x0941, 0x004F, 3);     // 'A' in 4Fh three times: runs onto the next row
  EXPECT_EQ(pc.CharAt(3, 78), 'A');
  EXPECT_EQ(pc.CharAt(3, 79), 'A');
  EXPECT_EQ(pc.CharAt(4, 0), 'A');
  EXPECT_EQ(pc.AttrAt(4, 0), 0x4F);
  EXPECT_EQ(pc.CharAt(4, 1), ' ');
  EXPECT_EQ(pc.Word(bda::CursorPositions), 0x034E);

  pc.Int10(0x0A42, 0x0000, 2);  // 'B' twice, attributes left as they are
  EXPECT_EQ(pc.CharAt(3, 78), 'B');
  EXPECT_EQ(pc.AttrAt(3, 78), 0x4F);
  EXPECT_EQ(pc.Int10(0x0800).ax, 0x4F42);
}

TEST(VideoBiosWrite, PagesOtherThanTheActiveOne) {
  Pc pc(With(Adapter::Vga));
  pc.Int10(0x0200, 0x0200, 0, 0x0001);
  pc.Int10(0x0958, 0x021F, 1);
  EXPECT_EQ(pc.CharAt(0, 1, 2), 'X');
  EXPECT_EQ(pc.CharAt(0, 1, 0), ' ');
  EXPECT_EQ(pc.Int10(0x0800, 0x0200).ax, 0x1F58);
}

TEST(VideoBiosWrite, MonoPageLiesAtB000) {
  Pc pc(With(Adapter::Mda));
  pc.Int10(0x0200, 0, 0, 0x0102);
  pc.Int10(0x095A, 0x0070, 1);
  EXPECT_EQ(pc.Byte({0xB000, (80 + 2) * 2}), 'Z');
  EXPECT_EQ(pc.Byte({0xB000, (80 + 2) * 2 + 1}), 0x70);
}

// --- Teletype ---

TEST(VideoBiosTeletype, WritesOnlyTheCharacterAndMovesOn) {
  Pc pc(With(Adapter::Vga));
  pc.Put(0, 0, ' ', 0x1E);
  pc.Int10(0x0E41);
  EXPECT_EQ(pc.CharAt(0, 0), 'A');
  EXPECT_EQ(pc.AttrAt(0, 0), 0x1E);
  EXPECT_EQ(pc.Word(bda::CursorPositions), 0x0001);
  EXPECT_EQ(pc.m.crtc().CursorAddress(), 1);
}

TEST(VideoBiosTeletype, WrapsAtTheRowEnd) {
  Pc pc(With(Adapter::Vga));
  pc.Int10(0x0200, 0, 0, 0x054F);
  pc.Int10(0x0E5A);
  EXPECT_EQ(pc.CharAt(5, 79), 'Z');
  EXPECT_EQ(pc.Word(bda::CursorPositions), 0x0600);
  EXPECT_EQ(pc.m.crtc().CursorAddress(), 6 * 80);
}

TEST(VideoBiosTeletype, ScrollsAtTheBottomWithTheCursorCellsAttribute) {
  Pc pc(With(Adapter::Vga));
  pc.FillRowsWithLetters(25);
  pc.Put(24, 0, 'Y', 0x5A);
  pc.Int10(0x0200, 0, 0, 0x184F);  // bottom right
  pc.Int10(0x0E21);
  EXPECT_EQ(pc.CharAt(23, 79), '!');
  EXPECT_EQ(pc.CharAt(23, 0), 'Y');
  EXPECT_EQ(pc.CharAt(0, 0), 'B');
  EXPECT_EQ(pc.CharAt(24, 0), ' ');
  EXPECT_EQ(pc.AttrAt(24, 0), 0x5A);
  EXPECT_EQ(pc.AttrAt(24, 79), 0x5A);
  EXPECT_EQ(pc.Word(bda::CursorPositions), 0x1800);
}

TEST(VideoBiosTeletype, LineFeedAtTheBottomOfA50RowScreen) {
  Pc pc(With(Adapter::Vga, 0, 50));
  pc.Put(49, 3, 'q', 0x07);
  pc.Int10(0x0200, 0, 0, 0x3103);
  pc.Int10(0x0E0A);
  EXPECT_EQ(pc.CharAt(48, 3), 'q');
  EXPECT_EQ(pc.Word(bda::CursorPositions), 0x3103);
}

TEST(VideoBiosTeletype, BellSoundsThroughTheSpeakerAndWritesNothing) {
  Pc pc(With(Adapter::Vga));
  bios_test::FakeHost host;
  pc.m.SetHost(&host);
  pc.Int10(0x0E07);
  EXPECT_EQ(host.bells, 1);
  EXPECT_EQ(pc.m.In(machine::port::SystemControl) & 0x03, 0) << "the speaker is off again";
  EXPECT_EQ(pc.CharAt(0, 0), ' ');
  EXPECT_EQ(pc.Word(bda::CursorPositions), 0x0000);
}

struct StepCase {
  const char* intent;
  uint8_t ch, row, column;
  bios::video::TeletypeStep step;
};

TEST(VideoBiosTeletype, StepTable) {
  using bios::video::TeletypeStep;
  const StepCase cases[] = {
      {"a letter moves one right", 'a', 3, 4, {.writes = true, .row = 3, .column = 5}},
      {"the last column wraps", 'a', 3, 79, {.writes = true, .row = 4, .column = 0}},
      {"bottom right wraps into a scroll",
       'a',
       24,
       79,
       {.writes = true, .scrolls = true, .row = 24, .column = 0}},
      {"backspace moves left", 8, 3, 4, {.row = 3, .column = 3}},
      {"backspace stops at the left edge", 8, 3, 0, {.row = 3, .column = 0}},
      {"carriage return", 13, 3, 40, {.row = 3, .column = 0}},
      {"line feed keeps the column", 10, 3, 40, {.row = 4, .column = 40}},
      {"line feed at the bottom scrolls", 10, 24, 40, {.scrolls = true, .row = 24, .column = 40}},
      {"bell", 7, 3, 4, {.bell = true, .row = 3, .column = 4}},
      {"other control characters are written", 9, 3, 4, {.writes = true, .row = 3, .column = 5}},
  };
  for (const StepCase& c : cases) {
    TeletypeStep s = bios::video::NextTeletypeStep(c.ch, c.row, c.column, 80, 25);
    EXPECT_EQ(s.bell, c.step.bell) << c.intent;
    EXPECT_EQ(s.writes, c.step.writes) << c.intent;
    EXPECT_EQ(s.scrolls, c.step.scrolls) << c.intent;
    EXPECT_EQ(s.row, c.step.row) << c.intent;
    EXPECT_EQ(s.column, c.step.column) << c.intent;
  }
}

// --- Mode set ---

struct ModeCase {
  const char* intent;
  Config config;
  uint8_t request;   // AL of 00h
  uint8_t mode;      // 0040:0049 afterwards
  uint8_t reported;  // AL of 0Fh
  uint8_t columns;
  bool textCleared;  // the text page was blanked to 0720h
  uint16_t crtcPort;
};

class VideoBiosModeSet : public testing::TestWithParam<ModeCase> {};

TEST_P(VideoBiosModeSet, SetsTheModeTheAdapterCanShow) {
  const ModeCase& c = GetParam();
  Pc pc(c.config);
  pc.Int10(0x0200, 0, 0, 0x0305);
  pc.Int10(0x0501);
  for (uint16_t segment : {0xB000, 0xB800}) pc.m.memory().SetWord({segment, 0}, 0x4E21);
  pc.Int10(c.request);

  EXPECT_EQ(pc.Byte(bda::VideoMode), c.mode);
  auto mode = pc.Int10(0x0F00);
  EXPECT_EQ(mode.al(), c.reported);
  EXPECT_EQ(mode.ah(), c.columns);
  EXPECT_EQ(pc.Word(bda::CrtcPort), c.crtcPort);
  uint16_t segment = (c.mode == 7) ? 0xB000 : 0xB800;
  EXPECT_EQ(pc.Word({segment, 0}), c.textCleared ? 0x0720 : 0x4E21);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, VideoBiosModeSet,
    testing::Values(ModeCase{"mode 3 again clears", With(Adapter::Vga), 0x03, 3, 3, 80, true, 0x3D4},
                    ModeCase{"bit 7 keeps the memory and shows in 0Fh", With(Adapter::Vga), 0x83, 3, 0x83, 80,
                             false, 0x3D4},
                    ModeCase{"mode 2 is kept as mode 3", With(Adapter::Cga), 0x02, 3, 3, 80, true, 0x3D4},
                    ModeCase{"VGA to mode 7", With(Adapter::Vga), 0x07, 7, 7, 80, true, 0x3B4},
                    ModeCase{"an MDA ignores mode 3", With(Adapter::Mda), 0x03, 7, 7, 80, false, 0x3B4},
                    ModeCase{"a CGA ignores mode 7", With(Adapter::Cga), 0x07, 3, 3, 80, false, 0x3D4},
                    ModeCase{"an MCGA ignores mode 7", With(Adapter::Mcga), 0x07, 3, 3, 80, false, 0x3D4},
                    ModeCase{"a CGA has no bit 7: 83h is no mode", With(Adapter::Cga), 0x83, 3, 3, 80, false,
                             0x3D4},
                    ModeCase{"colour EGA to mode 7 on the MDA beside it", With(Adapter::Ega), 0x07, 7, 7, 80,
                             true, 0x3B4},
                    ModeCase{"mono EGA to mode 3 on the CGA beside it", With(Adapter::EgaMono), 0x03, 3, 3,
                             80, true, 0x3D4},
                    ModeCase{"graphics 13h is recorded, text memory untouched", With(Adapter::Vga), 0x13,
                             0x13, 0x13, 40, false, 0x3D4},
                    ModeCase{"graphics 12h", With(Adapter::Vga), 0x12, 0x12, 0x12, 80, false, 0x3D4},
                    ModeCase{"an EGA has no 13h", With(Adapter::Ega), 0x13, 3, 3, 80, false, 0x3D4},
                    ModeCase{"the 40-column text modes are not kept here", With(Adapter::Vga), 0x01, 3, 3, 80,
                             false, 0x3D4}),
    [](const testing::TestParamInfo<ModeCase>& info) { return "Case" + std::to_string(info.index); });

TEST(VideoBiosModeSet, ResetsPagesCursorAndController) {
  Pc pc(With(Adapter::Vga, 0, 50));
  pc.Int10(0x0200, 0x0100, 0, 0x0305);
  pc.Int10(0x0501);
  pc.Int10(0x0100, 0, 0x2000);
  pc.Int10(0x0003);
  EXPECT_EQ(pc.Byte(bda::ActivePage), 0);
  EXPECT_EQ(pc.Word(bda::PageStart), 0);
  EXPECT_EQ(pc.Word(bda::CursorPositions + 2), 0);
  EXPECT_EQ(pc.Word(bda::PageLength), 4096);
  EXPECT_EQ(pc.Byte(bda::RowsMinusOne), 24) << "a mode set brings back the 25-row font";
  EXPECT_EQ(pc.Word(bda::CharHeight), 16);
  EXPECT_EQ(pc.Word(bda::CursorShape), 0x0607);
  EXPECT_EQ(pc.m.crtc().StartAddress(), 0);
  EXPECT_EQ(pc.m.crtc().CursorAddress(), 0);
  EXPECT_FALSE(pc.m.crtc().CursorHidden());
}

TEST(VideoBiosModeSet, SwitchingDisplaysOnAnEgaUpdatesItsState) {
  Pc pc(With(Adapter::Ega));
  pc.Int10(0x0007);
  EXPECT_EQ(pc.Word(bda::EquipmentWord) & 0x30, 0x30);
  EXPECT_EQ(pc.Byte(bda::EgaInfo) & 0x08, 0x08) << "the EGA is inactive";
  EXPECT_EQ(pc.Word({0xB000, 4094}), 0x0720) << "the MDA's 4K were cleared";
  pc.Int10(0x0003);
  EXPECT_EQ(pc.Word(bda::EquipmentWord) & 0x30, 0x20);
  EXPECT_EQ(pc.Byte(bda::EgaInfo) & 0x08, 0x00);
}

TEST(VideoBiosModeSet, PowerOnClearsTheText) {
  for (Adapter a : {Adapter::Mda, Adapter::Cga, Adapter::Vga}) {
    Pc pc(With(a));
    EXPECT_EQ(pc.Word(pc.Cell(24, 79)), 0x0720) << int(a);
  }
}

// --- Fonts ---

struct FontCase {
  const char* intent;
  Config config;
  uint16_t ax;          // 11h with the font
  uint8_t rows;         // 0040:0084 + 1 afterwards
  uint8_t charHeight;   // 0040:0085
  uint16_t pageLength;  // 0040:004C
};

class VideoBiosFonts : public testing::TestWithParam<FontCase> {};

TEST_P(VideoBiosFonts, FontSetsTheRows) {
  const FontCase& c = GetParam();
  Pc pc(c.config);
  pc.Int10(c.ax, 0);
  EXPECT_EQ(pc.Byte(bda::RowsMinusOne) + 1, c.rows);
  EXPECT_EQ(pc.Word(bda::CharHeight), c.charHeight);
  EXPECT_EQ(pc.Word(bda::PageLength), c.pageLength);
  EXPECT_EQ(pc.m.crtc().Reg(0x09), c.charHeight - 1) << "the controller's cell height";
  auto info = pc.Int10(0x1130, 0x0000);
  EXPECT_EQ(info.cx, c.charHeight);
  EXPECT_EQ(info.dl(), c.rows - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, VideoBiosFonts,
    testing::Values(
        FontCase{"EGA 8x8: 43 rows", With(Adapter::Ega), 0x1112, 43, 8, 8192},
        FontCase{"EGA 8x14 brings back 25", With(Adapter::Ega, 0, 43), 0x1111, 25, 14, 4096},
        FontCase{"the load-only variant does the same", With(Adapter::Ega), 0x1102, 43, 8, 8192},
        FontCase{"an EGA has no 8x16", With(Adapter::Ega), 0x1114, 25, 14, 4096},
        FontCase{"mono EGA 8x8: 43 rows", With(Adapter::EgaMono), 0x1112, 43, 8, 8192},
        FontCase{"VGA 8x8: 50 rows", With(Adapter::Vga), 0x1112, 50, 8, 8192},
        FontCase{"VGA 8x14: 28 rows", With(Adapter::Vga), 0x1111, 28, 14, 8192},
        FontCase{"VGA 8x16: 25 rows", With(Adapter::Vga, 0, 50), 0x1114, 25, 16, 4096},
        FontCase{"VGA on 350 lines, 8x14: 25 rows", With(Adapter::Vga, 0, 43), 0x1101, 25, 14, 4096},
        FontCase{"colour EGA in mode 7: the MDA has no fonts", With(Adapter::Ega, 7), 0x1112, 25, 14, 4096}),
    [](const testing::TestParamInfo<FontCase>& info) { return "Case" + std::to_string(info.index); });

TEST(VideoBiosFonts, CgaAndMdaHaveNoFontServices) {
  for (Adapter a : {Adapter::Mda, Adapter::Cga}) {
    Pc pc(With(a));
    pc.Int10(0x1112);
    EXPECT_EQ(pc.Byte(bda::RowsMinusOne), 0) << int(a);
    EXPECT_EQ(pc.Word(bda::PageLength), 4096) << int(a);
    EXPECT_EQ(pc.Int10(0x1130, 0, Untouched, Untouched).cx, Untouched) << int(a);
  }
}

TEST(VideoBiosFonts, ScanLineChoiceTakesEffectAtTheNextModeSet) {
  Pc pc(With(Adapter::Vga));
  EXPECT_EQ(pc.Int10(0x1201, 0x0030).al(), 0x12);  // 350 lines
  EXPECT_EQ(pc.Word(bda::CharHeight), 16);
  pc.Int10(0x0003);
  EXPECT_EQ(pc.Word(bda::CharHeight), 14);
  pc.Int10(0x1112);
  EXPECT_EQ(pc.Byte(bda::RowsMinusOne) + 1, 43);
  EXPECT_EQ(pc.Int10(0x1201, 0x0030).al(), 0x12);
  EXPECT_EQ(pc.Int10(0x1203, 0x0030).al(), 0x03) << "no fourth choice";
}

TEST(VideoBiosFonts, PagesThatNoLongerFitGoBackToTheFirst) {
  Pc pc(With(Adapter::Vga));
  pc.Int10(0x0200, 0x0600, 0, 0x1805);
  pc.Int10(0x0506);
  pc.Int10(0x1112);  // four pages of 50 rows: page 6 is gone
  EXPECT_EQ(pc.Byte(bda::ActivePage), 0);
  EXPECT_EQ(pc.m.crtc().StartAddress(), 0);
  pc.Int10(0x0200, 0x0000, 0, 0x3102);
  EXPECT_EQ(pc.m.crtc().CursorAddress(), 49 * 80 + 2);
}

// --- The decisions, without a machine ---

TEST(VideoBiosAnswers, CursorEmulation) {
  struct Case {
    uint16_t shape;
    uint8_t height;
    uint16_t crtc;
  };
  const Case cases[] = {
      {0x0607, 16, 0x0D0E}, {0x0607, 14, 0x0B0C}, {0x0607, 8, 0x0607},
      {0x0007, 16, 0x000E}, {0x0103, 16, 0x0103},  // a cursor in the cell's top half stays there
      {0x0B0C, 16, 0x0B0C},                        // lines beyond an 8-line cell are taken as given
      {0x2607, 16, 0x2D0E},                        // hidden stays hidden
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bios::video::EmulatedCursorShape(c.shape, c.height), c.crtc)
        << std::hex << c.shape << " in " << std::dec << int(c.height) << " lines";
  }
}

TEST(VideoBiosAnswers, PageLengthsAreWhole4KBlocks) {
  EXPECT_EQ(bios::video::TextPageBytes(80, 25), 4096);
  EXPECT_EQ(bios::video::TextPageBytes(80, 28), 8192);
  EXPECT_EQ(bios::video::TextPageBytes(80, 43), 8192);
  EXPECT_EQ(bios::video::TextPageBytes(80, 50), 8192);
}

TEST(VideoBiosAnswers, MonochromeMcgaCombination) {
  // No MCGA here drives a monochrome display, but its code has its place in the table.
  EXPECT_EQ(bios::video::DisplayCombinations[bios::video::CombinationIndex(bios::video::Display::Mcga, true)]
                .active,
            0x0C);
}

TEST(VideoBiosAnswers, UnknownFunctionsLeaveTheRegisters) {
  Pc pc(With(Adapter::Vga));
  auto r = pc.Int10(0x4F00, 0x1234, 0x5678, 0x9ABC);
  EXPECT_EQ(r.ax, 0x4F00);
  EXPECT_EQ(r.bx, 0x1234);
  EXPECT_EQ(r.cx, 0x5678);
  EXPECT_EQ(r.dx, 0x9ABC);
}

}  // namespace
