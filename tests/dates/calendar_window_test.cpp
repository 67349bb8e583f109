// The ALT-C month calendar: its grid and colours drawn on a bare machine, its month steps as a
// table, the whole box opened and closed over a caller's screen, and whole visits of MORVEL.
#include "dates/calendar_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dates/clock_fixture.h"
#include "platform/bios/scan_codes.h"
#include "platform/machine/fault.h"
#include "screenkit/colours.h"
#include "support/morvel_run.h"
#include "video/screen.h"

namespace morvel::testing {
namespace {

using testing_support::EventFile;
using testing_support::MorvelRun;

namespace scan = bios::keyboard::scan;
constexpr uint8_t UpScan = scan::Up, DownScan = scan::Down, LeftScan = scan::Left, RightScan = scan::Right;
constexpr uint8_t HomeScan = scan::Home, F1Scan = scan::F1, EscScan = scan::Escape, AltCScan = scan::C;
// The default calendar colours on blue: light grey days, white weekends, today blinking.
constexpr uint8_t DayAttr = 0x17, WeekendAttr = 0x1F, TodayAttr = 0x97;

std::string TrimRight(std::string s) {
  size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

// MORVEL's screen layer and colours on a bare machine with a clock (Monday 15 March 1993).
struct CalendarPc : MorvelWithClock {
  CalendarPc() {
    DetectVideo(m);
    SetDefaultColours(m);
  }

  std::vector<std::string> Grid() const {
    std::vector<std::string> rows;
    for (int row = 10; row <= 15; ++row) rows.push_back(TrimRight(RowText(row, 52, 27)));
    return rows;
  }
  std::string Title() const { return TrimRight(RowText(6, 57, 16)); }
  std::vector<uint8_t> ScreenBytes() const {
    std::vector<uint8_t> bytes(25 * 160);
    mach.memory().Read(0xB8000, bytes);
    return bytes;
  }
  void Scribble() {
    for (int i = 0; i < 25 * 80; ++i) {
      mach.memory().SetWord({0xB800, uint16_t(i * 2)}, uint16_t((i % 127 + 1) << 8 | ('!' + i % 90)));
    }
  }
  // The calendar waits for a key that never comes: the machine stops with the box open.
  void ShowUntilKeysRunOut() {
    try {
      ShowCalendar(m);
      ADD_FAILURE() << "the calendar closed without ESC";
    } catch (const machine::MachineStop&) {
    }
  }
};

class CalendarWindow : public ::testing::Test, public CalendarPc {};

struct GridCase {
  const char* intent;
  CalendarMonth shown;
  std::string title;
  std::vector<std::string> rows;  // screen rows 10-15, columns 52-78
};

TEST_F(CalendarWindow, DayGrid) {
  const GridCase cases[] = {
      {"a Monday 1st stands in the column from 56; row 15 stays blank",
       {1993, 3},
       "March 1993",
       {"    1   2   3   4   5   6", "7   8   9   10  11  12  13", "14  15  16  17  18  19  20",
        "21  22  23  24  25  26  27", "28  29  30  31", ""}},
      {"February of a leap year has 29 days",
       {1992, 2},
       "February 1992",
       {"                        1", "2   3   4   5   6   7   8", "9   10  11  12  13  14  15",
        "16  17  18  19  20  21  22", "23  24  25  26  27  28  29", ""}},
      {"February of any other year has 28",
       {1993, 2},
       "February 1993",
       {"    1   2   3   4   5   6", "7   8   9   10  11  12  13", "14  15  16  17  18  19  20",
        "21  22  23  24  25  26  27", "28", ""}},
      {"31 days from a Saturday reach grid row 6",
       {1993, 5},
       "May 1993",
       {"                        1", "2   3   4   5   6   7   8", "9   10  11  12  13  14  15",
        "16  17  18  19  20  21  22", "23  24  25  26  27  28  29", "30  31"}},
      {"28 days from a Sunday fill four rows exactly",
       {2015, 2},
       "February 2015",
       {"1   2   3   4   5   6   7", "8   9   10  11  12  13  14", "15  16  17  18  19  20  21",
        "22  23  24  25  26  27  28", "", ""}},
      {"the first month shown: 1 January 1980 was a Tuesday",
       {1980, 1},
       "January 1980",
       {"        1   2   3   4   5", "6   7   8   9   10  11  12", "13  14  15  16  17  18  19",
        "20  21  22  23  24  25  26", "27  28  29  30  31", ""}},
      {"the last month shown",
       {2099, 12},
       "December 2099",
       {"        1   2   3   4   5", "6   7   8   9   10  11  12", "13  14  15  16  17  18  19",
        "20  21  22  23  24  25  26", "27  28  29  30  31", ""}},
  };
  for (const auto& c : cases) {
    DrawMonth(m, c.shown, {1993, 3, 15});
    EXPECT_EQ(Grid(), c.rows) << c.intent;
    EXPECT_EQ(Title(), c.title) << c.intent;
    EXPECT_EQ(CharAt(6, 56), ' ') << c.intent;
    EXPECT_EQ(GetCursorPosition(m).column, 70) << "just behind \"ESC to exit...\"";
    EXPECT_EQ(GetCursorPosition(m).row, 21);
  }
}

TEST_F(CalendarWindow, RedrawLeavesNothingOfTheMonthBefore) {
  DrawMonth(m, {1990, 9}, {1990, 9, 30});  // six rows, a long title, today blinking at the end
  DrawMonth(m, {2015, 2}, {1990, 9, 30});
  EXPECT_EQ(Title(), "February 2015");
  EXPECT_EQ(Grid()[4], "");
  EXPECT_EQ(Grid()[5], "");
  EXPECT_EQ(AttrAt(15, 52), DayAttr) << "the old today's cell no longer blinks";
  EXPECT_EQ(AttrAt(6, 70), DayAttr);
}

struct ColourCase {
  const char* intent;
  CalendarDay today;
  CalendarMonth shown;
  int row, column;  // the first digit of the day looked at
  uint8_t attr;
};

TEST_F(CalendarWindow, DayColours) {
  const ColourCase cases[] = {
      {"a weekday", {1993, 3, 15}, {1993, 3}, 12, 60, DayAttr},
      {"a Sunday", {1993, 3, 15}, {1993, 3}, 12, 52, WeekendAttr},
      {"a Saturday", {1993, 3, 15}, {1993, 3}, 12, 76, WeekendAttr},
      {"today blinks, both digits", {1993, 3, 15}, {1993, 3}, 12, 56, TodayAttr},
      {"today's second digit blinks too", {1993, 3, 15}, {1993, 3}, 12, 57, TodayAttr},
      {"today on a Saturday blinks in the day colour", {1993, 3, 13}, {1993, 3}, 11, 76, TodayAttr},
      {"today's day in today's month of another year does not blink",
       {1993, 3, 15},
       {1994, 3},
       12,
       60,
       DayAttr},
      {"today's day in another month does not blink", {1993, 3, 15}, {1993, 2}, 12, 56, DayAttr},
  };
  for (const auto& c : cases) {
    DrawMonth(m, c.shown, c.today);
    EXPECT_EQ(int(AttrAt(c.row, c.column)), int(c.attr)) << c.intent;
  }
}

TEST_F(CalendarWindow, MonochromeColours) {
  MonoColours(m);
  DrawMonth(m, {1993, 3}, {1993, 3, 13});
  EXPECT_EQ(AttrAt(12, 60), 0x0F) << "white on black";
  EXPECT_EQ(AttrAt(11, 76), 0x8F) << "today";
}

struct StepCase {
  const char* intent;
  CalendarMonth from;
  uint8_t scan;
  CalendarMonth to;
};

TEST(CalendarSteps, MonthAndYearWithinTheLimits) {
  const StepCase cases[] = {
      {"Up: the month before", {1993, 3}, UpScan, {1993, 2}},
      {"Up from January: December of the year before", {1993, 1}, UpScan, {1992, 12}},
      {"Down from December: January of the next year", {1992, 12}, DownScan, {1993, 1}},
      {"Right: the same month a year on", {1993, 2}, RightScan, {1994, 2}},
      {"Left: the same month a year back", {1993, 2}, LeftScan, {1992, 2}},
      {"Up from January 1980 stays", {1980, 1}, UpScan, {1980, 1}},
      {"Left in 1980 stays", {1980, 12}, LeftScan, {1980, 12}},
      {"Left from 1981 reaches 1980", {1981, 1}, LeftScan, {1980, 1}},
      {"Down from December 2099 stays", {2099, 12}, DownScan, {2099, 12}},
      {"Right in 2099 stays", {2099, 1}, RightScan, {2099, 1}},
      {"Right from 2098 reaches 2099", {2098, 12}, RightScan, {2099, 12}},
      {"other extended keys step nothing", {1993, 3}, HomeScan, {1993, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(StepMonth(c.from, c.scan), c.to) << c.intent;
}

// One row of the box: the sides, and inside them text from an absolute column.
std::string BoxRow(int column, std::string_view text) {
  std::string row = "\xB3" + std::string(28, ' ') + "\xB3";
  row.replace(size_t(column - 50), text.size(), text);
  return row;
}
std::string Rule(char left, char fill, char right) {
  return left + std::string(28, fill) + right;
}

TEST_F(CalendarWindow, OpensOnTodaysMonthInItsFrame) {
  clock = {1993, 3, 15, 1};
  ShowUntilKeysRunOut();
  const std::vector<std::string> box = {
      Rule('\xDA', '\xC4', '\xBF'),
      BoxRow(57, "March 1993"),
      Rule('\xC3', '\xC4', '\xB4'),
      BoxRow(52, "S   M   T   W   T   F   S"),
      Rule('\xC3', '\xC4', '\xB4'),
      BoxRow(52, "    1   2   3   4   5   6"),
      BoxRow(52, "7   8   9   10  11  12  13"),
      BoxRow(52, "14  15  16  17  18  19  20"),
      BoxRow(52, "21  22  23  24  25  26  27"),
      BoxRow(52, "28  29  30  31"),
      BoxRow(52, ""),
      Rule('\xC6', '\xCD', '\xB5'),
      BoxRow(56, "\x18 Previous Month"),
      BoxRow(56, "\x19 Next Month"),
      BoxRow(56, "\x1B Previous Year"),
      BoxRow(56, "\x1A Next Year"),
      BoxRow(56, "ESC to exit..."),
      Rule('\xC0', '\xC4', '\xD9'),
  };
  for (int i = 0; i < int(box.size()); ++i)
    EXPECT_EQ(RowText(5 + i, 50, 30), box[size_t(i)]) << "row " << 5 + i;
  for (int row = 5; row <= 22; ++row) {
    for (int column = 50; column <= 79; ++column) {
      bool weekendNumber = row >= 10 && row <= 15 &&
                           (column == 52 || column == 53 || column == 76 || column == 77) &&
                           CharAt(row, column) != ' ';
      bool today = row == 12 && (column == 56 || column == 57);
      uint8_t expected = today ? TodayAttr : weekendNumber ? WeekendAttr : DayAttr;
      EXPECT_EQ(int(AttrAt(row, column)), int(expected)) << "row " << row << ", column " << column;
    }
  }
  EXPECT_EQ(GetCursorPosition(m).column, 70);
  EXPECT_EQ(GetCursorPosition(m).row, 21);
}

struct KeysCase {
  const char* intent;
  std::vector<uint8_t> extendedKeys;  // grey keys, E0-prefixed
  std::string plainKeys;              // typed after them
  std::string title;
  std::string gridRow5;  // screen row 14
};

TEST(CalendarKeys, StepTheMonthShown) {
  const KeysCase cases[] = {
      {"opens on today's month", {}, "", "March 1993", "28  29  30  31"},
      {"Up", {UpScan}, "", "February 1993", "28"},
      {"Up across the year", {UpScan, UpScan, UpScan}, "", "December 1992", "27  28  29  30  31"},
      {"Down", {DownScan}, "", "April 1993", "25  26  27  28  29  30"},
      {"Left", {LeftScan}, "", "March 1992", "29  30  31"},
      {"Right", {RightScan}, "", "March 1994", "27  28  29  30  31"},
      {"ordinary keys and other extended keys are ignored",
       {HomeScan, F1Scan},
       "q\r ",
       "March 1993",
       "28  29  30  31"},
  };
  for (const auto& c : cases) {
    CalendarPc pc;
    for (uint8_t scan : c.extendedKeys) pc.PressExtended(scan);
    pc.Type(c.plainKeys);
    pc.ShowUntilKeysRunOut();
    EXPECT_EQ(pc.Title(), c.title) << c.intent;
    EXPECT_EQ(pc.Grid()[4], c.gridRow5) << c.intent;
  }
}

TEST_F(CalendarWindow, EscGivesTheCallerEverythingBack) {
  // A caller like the editor: its window is rows 3-21, its cursor inside the area of the box.
  Scribble();
  rt::Console con = m.console();
  con.Window(1, 3, 80, 21);
  con.SetTextAttr(0x3E);
  con.GotoXY(60, 8);
  m.input().LastKey = char(AltCScan);
  m.input().ExtendedKey = 1;
  uint32_t heapFree = m.heap().LargestFree();
  std::vector<uint8_t> before = ScreenBytes();

  PressExtended(UpScan);
  PressExtended(RightScan);
  Type("a");
  Press(EscScan);
  ShowCalendar(m);

  EXPECT_EQ(ScreenBytes(), before) << "the screen under the box, byte for byte";
  EXPECT_EQ(con.WindowTop(), 3);
  EXPECT_EQ(con.WindowBottom(), 21);
  EXPECT_EQ(con.WindowLeft(), 1);
  EXPECT_EQ(con.WindowRight(), 80);
  EXPECT_EQ(con.TextAttr(), 0x3E);
  EXPECT_EQ(con.WhereX(), 60);
  EXPECT_EQ(con.WhereY(), 8);
  EXPECT_EQ(m.input().LastKey, char(AltCScan)) << "the closing ESC is not the caller's key";
  EXPECT_EQ(m.input().ExtendedKey, 1);
  EXPECT_EQ(m.heap().LargestFree(), heapFree) << "the saved area is released";

  con.Write("x");
  EXPECT_EQ(CharAt(10, 60), 'x') << "typing goes on in the caller's row";
  EXPECT_EQ(AttrAt(10, 60), 0x3E);
}

TEST_F(CalendarWindow, NoRoomForTheScreenUnderTheBox) {
  constexpr uint32_t BoxBytes = 30 * 18 * 2;
  m.heap().Allocate(m.heap().LargestFree() - (BoxBytes - 80));
  ASSERT_LT(m.heap().LargestFree(), BoxBytes);
  Scribble();
  rt::Console con = m.console();
  con.Window(1, 3, 80, 21);
  std::vector<uint8_t> before = ScreenBytes();
  Press(EscScan);
  ShowCalendar(m);
  EXPECT_EQ(ScreenBytes(), before) << "nothing is drawn";
  EXPECT_TRUE(con.KeyPressed()) << "no key is read";
  EXPECT_EQ(con.WindowTop(), 3);
}

// Whole visits: Monday 03/15/1993, with events whose texts run under the box.
std::string LongEvents() {
  std::vector<std::pair<std::string, std::string>> records;
  for (int day = 15; day <= 28; ++day) {
    records.push_back({"03/" + std::to_string(day) + "/1993",
                       "Mon event " + std::to_string(day) + std::string(50, char('a' + day - 15))});
  }
  return EventFile("14 ", records);
}

bool SameScreen(const MorvelRun::Screen& a, const MorvelRun::Screen& b) {
  return a.frame.cells == b.frame.cells && a.frame.cursorRow == b.frame.cursorRow &&
         a.frame.cursorColumn == b.frame.cursorColumn && a.frame.cursorShown == b.frame.cursorShown;
}

TEST(CalendarVisit, AltCOnTheMainScreen) {
  MorvelRun run;
  run.WriteFile("COMEVENT", LongEvents());
  EXPECT_EQ(run.Run("", "SNAP ALT-C SNAP UP SNAP LEFT SNAP ESC SNAP ALT-C SNAP ESC SNAP ESC"), 0)
      << "the last ESC reaches the command loop and ends the visit";
  ASSERT_EQ(run.snaps.size(), 8u);
  const auto& listed = run.snaps[0];
  ASSERT_NE(listed.Row(8).find("event 20"), std::string::npos) << listed.Text();

  EXPECT_EQ(run.snaps[1].Row(6).substr(49, 30), "\xB3      March 1993            \xB3")
      << run.snaps[1].Text();
  EXPECT_EQ(run.snaps[1].Attr(12, 56), TodayAttr);
  EXPECT_EQ(run.snaps[1].Row(14).substr(51, 15), "28  29  30  31 ");
  EXPECT_EQ(run.snaps[2].Row(6).substr(56, 13), "February 1993");
  EXPECT_EQ(run.snaps[2].Row(14).substr(51, 3), "28 ");
  EXPECT_EQ(run.snaps[2].Attr(12, 56), DayAttr) << "15 February does not blink";
  EXPECT_EQ(run.snaps[3].Row(6).substr(56, 13), "February 1992");
  EXPECT_EQ(run.snaps[3].Row(14).substr(75, 2), "29");

  EXPECT_TRUE(SameScreen(run.snaps[4], listed)) << "ESC gives back the list and cursor exactly\n"
                                                << run.snaps[4].Text();
  EXPECT_EQ(run.snaps[5].Row(6).substr(56, 10), "March 1993") << "every opening starts on today's month";
  EXPECT_TRUE(SameScreen(run.snaps[6], listed));
}

TEST(CalendarVisit, EditingGoesOnInTheEditorsRowsAfterwards) {
  MorvelRun run;
  run.WriteFile("COMEVENT", LongEvents());
  // The bar on the sixth event (screen row 8), the cursor at column 55, under the box.
  const std::string toColumn55 = "TAB TAB TAB TAB TAB RIGHT RIGHT RIGHT RIGHT ";
  EXPECT_EQ(run.Run("", "ALT-E DOWN DOWN DOWN DOWN DOWN " + toColumn55 +
                            "SNAP ALT-C SNAP UP ESC SNAP \"Z\" SNAP ESC ESC"),
            0);
  ASSERT_EQ(run.snaps.size(), 5u);
  const auto& editing = run.snaps[0];
  ASSERT_EQ(editing.frame.cursorRow, 7) << editing.Text();
  ASSERT_EQ(editing.frame.cursorColumn, 54);
  EXPECT_TRUE(run.snaps[1].Contains("March 1993")) << run.snaps[1].Text();
  EXPECT_TRUE(SameScreen(run.snaps[2], editing)) << "the editor's rows, bar and cursor are back\n"
                                                 << run.snaps[2].Text();
  const std::string row = editing.Row(8);
  EXPECT_EQ(run.snaps[3].Row(8), row.substr(0, 54) + "Z" + row.substr(54)) << run.snaps[3].Text();
  for (int r = 3; r <= 21; ++r) {
    if (r == 8) continue;
    EXPECT_EQ(run.snaps[3].Row(r), editing.Row(r)) << "row " << r;
  }
  EXPECT_NE(run.ReadFile("COMEVENT").find(row.substr(15, 39) + "Z"), std::string::npos)
      << run.ReadFile("COMEVENT");
}

struct LimitCase {
  const char* intent;
  dos::Date today;
  std::vector<std::pair<std::string, std::string>> steps;  // a key, and the title after it
};

TEST(CalendarVisit, LimitsOfTheMonthsShown) {
  const LimitCase cases[] = {
      {"nothing before January 1980",
       {1980, 1, 15},
       {{"UP", "January 1980"}, {"LEFT", "January 1980"}, {"RIGHT", "January 1981"}}},
      {"nothing after December 2099",
       {2099, 12, 31},
       {{"DOWN", "December 2099"}, {"RIGHT", "December 2099"}, {"LEFT", "December 2098"}}},
  };
  for (const auto& c : cases) {
    MorvelRun run(c.today);
    run.WriteFile("COMEVENT", "14 \r\n");
    std::string script = "ALT-C ";
    for (const auto& [key, title] : c.steps) script += key + " SNAP ";
    EXPECT_EQ(run.Run("", script + "ESC ESC"), 0) << c.intent;
    ASSERT_EQ(run.snaps.size(), c.steps.size() + 1) << c.intent;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const std::string& title = c.steps[i].second;
      EXPECT_EQ(run.snaps[i].Row(6).substr(56, title.size()), title)
          << c.intent << ", after " << c.steps[i].first;
    }
  }
}

}  // namespace
}  // namespace morvel::testing
