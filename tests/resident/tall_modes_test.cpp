// A pop-up over a screen of more than 25 rows: the whole screen goes back, every row of it and
// the cursor, for a resident copy kept whole and for one swapped to each store, also when the
// visit opened the calendar over its main screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resident_pc.h"
#include "test_programs.h"

namespace resident_test {
namespace {

inline const std::vector<uint8_t> AltCKeys = {0x38, 0x2E, 0xAE, 0xB8};

// Video memory of every row the BIOS says the screen has, and the cursor.
struct TallScreen {
  int rows = 0;
  std::vector<uint8_t> cells;
  uint16_t crtcCursor = 0;
  uint16_t biosCursor = 0;
  bool operator==(const TallScreen&) const = default;
};

int BiosRows(const Machine& m) {
  return m.memory().Byte({0x0040, 0x0084}) + 1;
}

TallScreen TallScreenOf(const Machine& m) {
  TallScreen s;
  s.rows = BiosRows(m);
  uint32_t bytes = uint32_t(Columns * s.rows * 2);
  const uint8_t* at = m.memory().Data(FarPtr{ColourText, 0}.Linear(), bytes);
  s.cells.assign(at, at + bytes);
  s.crtcCursor = m.crtc().CursorAddress();
  s.biosCursor = m.memory().Word({0x0040, 0x0050});
  return s;
}

// The first row that differs, for the failure message.
std::string FirstDifference(const TallScreen& a, const TallScreen& b) {
  if (a.rows != b.rows) return "rows " + std::to_string(a.rows) + " and " + std::to_string(b.rows);
  for (int row = 0; row < a.rows; ++row) {
    for (int c = 0; c < Columns * 2; ++c) {
      size_t i = size_t(row * Columns * 2 + c);
      if (a.cells[i] != b.cells[i]) return "row " + std::to_string(row + 1) + " differs";
    }
  }
  return "cursor " + std::to_string(a.crtcCursor) + " and " + std::to_string(b.crtcCursor);
}

// Every row a text and colours of its own, and the cursor on the third row from the bottom.
void DrawTallForeground(Machine& m) {
  int rows = BiosRows(m);
  for (int row = 0; row < rows; ++row) {
    std::string text = "FOREGROUND row " + std::to_string(row + 1) + " of " + std::to_string(rows);
    for (int c = 0; c < Columns; ++c) {
      FarPtr cell{ColourText, uint16_t((row * Columns + c) * 2)};
      m.memory().SetByte(cell, uint8_t(c < int(text.size()) ? text[c] : 'a' + (row + c) % 26));
      m.memory().SetByte(cell + 1, uint8_t(0x01 + row % 0x7E));
    }
  }
  Registers r;
  r.ah(0x02);
  r.bh(0);
  r.dh(uint8_t(rows - 3));
  r.dl(33);
  m.Interrupt(0x10, r);
}

// The VGA's 8x14 font on its 400 lines: 28 rows.
void TwentyEightRows(Machine& m) {
  Registers r;
  r.ax = 0x1111;
  r.bl(0);
  m.Interrupt(0x10, r);
}

enum class Kept { Whole, Ems, Xms, Disk };

struct Install {
  const char* name;
  Kept kept;
  uint16_t emsKb, xmsKb;
};
constexpr Install Installs[] = {
    {"conventional", Kept::Whole, 0, 0},
    {"swapped to expanded memory", Kept::Ems, 2048, 0},
    {"swapped to extended memory", Kept::Xms, 0, 4096},
    {"swapped to the swap files", Kept::Disk, 0, 0},
};

struct Mode {
  const char* name;
  machine::Adapter adapter;
  uint8_t configRows;
  bool font8x14;  // set after power-on, before the install
  int rows;
};
constexpr Mode Modes[] = {
    {"VGA, 25 rows", machine::Adapter::Vga, 25, false, 25},
    {"VGA, 28 rows (its 8x14 font)", machine::Adapter::Vga, 25, true, 28},
    {"VGA, 43 rows", machine::Adapter::Vga, 43, false, 43},
    {"VGA, 50 rows", machine::Adapter::Vga, 50, false, 50},
    {"EGA, 43 rows", machine::Adapter::Ega, 43, false, 43},
};

TEST(TallTextModes, EveryRowAndTheCursorComeBackAfterAPopup) {
  for (const Mode& mode : Modes) {
    for (const Install& install : Installs) {
      for (bool calendar : {false, true}) {
        SCOPED_TRACE(std::string(mode.name) + ", " + install.name +
                     (calendar ? ", the calendar opened" : ""));
        machine::Config config;
        config.adapter = mode.adapter;
        config.rows = mode.configRows;
        config.emsKb = install.emsKb;
        config.xmsKb = install.xmsKb;
        ResidentPc pc(config);
        if (mode.font8x14) TwentyEightRows(pc.m);
        ASSERT_EQ(BiosRows(pc.m), mode.rows);
        pc.WriteFile("COMEVENT", OneEventFile());
        ASSERT_EQ(pc.Exec("MORVEL.EXE", install.kept == Kept::Whole ? "-c" : "-s").type,
                  dos::ExitType::Resident)
            << pc.Text();
        const resident::KernelBlock& b = pc.Kernel();
        uint8_t store = b.swapModes & (resident::swap_mode::Ems | resident::swap_mode::Xms);
        const uint8_t expectedStore[] = {0, resident::swap_mode::Ems, resident::swap_mode::Xms, 0};
        ASSERT_EQ(+store, +expectedStore[int(install.kept)]) << "the store asked for";
        ASSERT_EQ(+b.SwapActive, install.kept == Kept::Whole ? 0 : 1);

        WaiterLog log;
        pc.Install("WAITER.EXE", Waiter(log));
        TallScreen before, after;
        bool shown = false, calendarShown = false;
        pc.host.Then([&](Machine& m) {
          DrawTallForeground(m);
          before = TallScreenOf(m);
        });
        pc.host.Hotkey().Then([&](Machine&) { shown = pc.ShowsMorvel(); });
        if (calendar) {
          pc.host.Keys(AltCKeys)
              .Then([&](Machine&) { calendarShown = pc.Text().find("ESC to exit...") != std::string::npos; })
              .Keys(EscKey);
        }
        pc.host.Keys(EscKey).Then([&](Machine& m) { after = TallScreenOf(m); }).Keys(AKey);
        EXPECT_EQ(pc.Exec("WAITER.EXE").exitCode, WaiterExitCode);
        EXPECT_TRUE(shown) << "the pop-up ran";
        if (calendar) {
          EXPECT_TRUE(calendarShown) << "the calendar had the room for its box";
        }
        EXPECT_EQ(before.rows, mode.rows);
        EXPECT_TRUE(after == before) << FirstDifference(before, after);
      }
    }
  }
}

}  // namespace
}  // namespace resident_test
