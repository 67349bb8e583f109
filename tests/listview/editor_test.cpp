// The full-screen editor of ALT-E: its keys on a MORVEL-on-DOS machine (Monday 03/15/1993), and
// whole visits of MORVEL for its layout, its paging and a protected file.
#include "listview/editor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "datasegment/morvel.h"
#include "dates/dates.h"
#include "listview/editor_keys.h"
#include "platform/bios/scan_codes.h"
#include "screenkit/colours.h"
#include "screenkit/key_input.h"
#include "store/event_file.h"
#include "support/morvel_dos_fixture.h"
#include "support/morvel_run.h"

namespace morvel {
namespace {

using testing_support::EventFile;
using testing_support::MorvelOnDos;
using testing_support::MorvelRun;
using Records = std::vector<std::pair<std::string, std::string>>;

constexpr std::string_view HostName = "COMEVENT";
constexpr uint8_t PlainAttr = 0x03;  // EventColour (cyan) on ScreenBackground (black)
constexpr uint8_t BarAttr = 0x70;    // BarForeground (black) on BarBackground (light grey)
constexpr int FirstEditRow = 3;      // window row 1 is screen row 3

std::string Keys(const std::string& key, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += key + " ";
  return s;
}

// The cursor to a column of the bar's row, from column 1.
std::string ToColumn(int column) {
  return Keys("RIGHT", column - 1);
}

// What the file holds when scrambled: every byte after the weekday prefix doubled.
std::string Scrambled(const std::string& text) {
  std::string s = text;
  for (size_t i = 4; i < s.size(); ++i) s[i] = char(uint8_t(s[i]) << 1);
  return s;
}

// The editor's screen at a SNAP.
struct Shot {
  std::vector<std::string> rows;  // screen rows 1-25, trailing spaces dropped
  std::vector<std::vector<uint8_t>> attrs;
  const std::string& Row(int row) const { return rows[size_t(row - 1)]; }
  uint8_t Attr(int row, int column) const { return attrs[size_t(row - 1)][size_t(column - 1)]; }
};

struct Edited {
  std::vector<Shot> shots;
  uint32_t bells = 0;
  bool returned = false;
  bool waitedPastScript = false;
  std::string file;
};

// One call of the editor on an event file, after what a visit does before its first command.
Edited Edit(const std::string& file, const std::string& keys) {
  MorvelOnDos pc;
  pc.WriteFile(HostName, file);
  Edited out;
  pc.onSnap = [&] {
    Shot shot;
    for (int row = 1; row <= 25; ++row) {
      shot.rows.push_back(pc.RowText(row));
      shot.attrs.emplace_back();
      for (int column = 1; column <= 80; ++column) shot.attrs.back().push_back(pc.AttrAt(row, column));
    }
    out.shots.push_back(std::move(shot));
  };
  auto run = pc.Run(
      [&](Morvel& m) {
        SetDefaultColours(m);
        RefreshToday(m);
        m.store().EventFile = "C:\\COMEVENT";
        CountEvents(m);
        EditEvents(m);
        out.returned = true;
        ReadKeyStroke(m);  // every key was the editor's: this one waits in vain
      },
      keys);
  out.bells = run.bells;
  out.waitedPastScript = run.waitedPastScript;
  out.file = pc.ReadFile(HostName);
  return out;
}

// The bar's slot and the record below it, out of date order: a rewrite shows as a sort.
const Records Dentist = {{"03/16/1993", "Tue dentist"}, {"03/01/1993", "Mon rent"}};

struct TypingCase {
  const char* intent;
  Records before;
  std::string keys;              // a SNAP once the row is edited, then ESC or ALT-A
  std::string barRow;            // screen row 3 at the SNAP
  std::optional<Records> after;  // the file's records afterwards; none: the file keeps its bytes
  uint32_t bells = 0;
};

TEST(Editor, TypingOnTheBarRow) {
  const Records rentFirst = {{"03/01/1993", "Mon rent"}};
  auto with = [&](std::pair<std::string, std::string> edited) {
    Records r = rentFirst;
    r.push_back(edited);
    return r;
  };
  // clang-format off
  const std::vector<TypingCase> cases = {
      {"5 at column 1: no such month, the bell, today's weekday; ESC keeps the date", Dentist,
       R"("5" SNAP ESC)", "53/16/1993 Mon dentist", with({"53/16/1993", "Mon dentist"}), 1},
      {"a digit at column 3 stays a slash, the next goes to column 4", {{"03-16-1993", "Tue dentist"}},
       ToColumn(3) + R"("92" SNAP ESC)", "03/26-1993 Fri dentist", Records{{"03/26-1993", "Fri dentist"}}},
      {"a digit at column 6 stays a slash", {{"03-16-1993", "Tue dentist"}},
       ToColumn(6) + R"("9" SNAP ESC)", "03-16/1993 Tue dentist", Records{{"03-16/1993", "Tue dentist"}}},
      {"a letter in the date is ignored and the cursor stays", {{"12/16/1993", "Thu dentist"}},
       R"("x0" SNAP ESC)", "02/16/1993 Tue dentist", Records{{"02/16/1993", "Tue dentist"}}},
      {"letters alone in the date are no edit: ESC leaves the file", Dentist,
       R"("ab" SNAP ESC)", "03/16/1993 Tue dentist", std::nullopt},
      {"a row without a weekday name gets date and name in front of all of it", {{"03/16/1993", "dentist"}},
       R"("0" SNAP ESC)", "03/16/1993 Tue 03/16/1993 dentist", Records{{"03/16/1993", "Tue 03/16/1993 dentist"}}},
      {"characters in the text are inserted and push the rest right", Dentist,
       ToColumn(16) + R"("big " SNAP ESC)", "03/16/1993 Tue big dentist", with({"03/16/1993", "Tue big dentist"})},
      {"typed at column 80, past the row's end: appended, and the cursor stays behind it", Dentist,
       ToColumn(80) + R"("xy" SNAP ESC)", "03/16/1993 Tue dentistxy", with({"03/16/1993", "Tue dentistxy"})},
      {"a character in the weekday zone changes nothing but is an edit", Dentist,
       ToColumn(12) + R"("x" SNAP ESC)", "03/16/1993 Tue dentist", with({"03/16/1993", "Tue dentist"})},
      {"control characters (Ctrl-J a line feed, Ctrl-Z an end marker) are no text and no edit", Dentist,
       ToColumn(16) + R"(CTRL-J CTRL-Z SNAP ESC)", "03/16/1993 Tue dentist", std::nullopt},
      {"TAB steps ten columns", Dentist,
       R"(TAB TAB "x" SNAP ESC)", "03/16/1993 Tue dentixst", with({"03/16/1993", "Tue dentixst"})},
      {"TAB near the end goes to the column of the row's length", Dentist,
       R"(TAB TAB TAB "!" SNAP ESC)", "03/16/1993 Tue dentis!t", with({"03/16/1993", "Tue dentis!t"})},
      {"SHIFT-TAB steps ten columns back", Dentist,
       R"(TAB TAB SHIFT-TAB LEFT "0" SNAP ESC)", "03/16/1990 Fri dentist",
       Records{{"03/16/1990", "Fri dentist"}, {"03/01/1993", "Mon rent"}}},
      {"BACKSPACE at column 16 does nothing and is no edit", Dentist,
       ToColumn(16) + "BKSP SNAP ESC", "03/16/1993 Tue dentist", std::nullopt},
      {"BACKSPACE at column 17 takes the text's first character and leaves the cursor at 16", Dentist,
       ToColumn(17) + R"(BKSP "D" SNAP ESC)", "03/16/1993 Tue Dentist", with({"03/16/1993", "Tue Dentist"})},
      {"DEL at column 16 deletes the text's first character", Dentist,
       ToColumn(16) + "DEL SNAP ESC", "03/16/1993 Tue entist", with({"03/16/1993", "Tue entist"})},
      {"DEL in the date deletes nothing but is an edit", Dentist,
       "DEL SNAP ESC", "03/16/1993 Tue dentist", with({"03/16/1993", "Tue dentist"})},
      {"ALT-I on 12/25/1993 Sat gives 12/25/1994 Sun", {{"12/25/1993", "Sat xmas"}, {"03/01/1993", "Mon rent"}},
       "ALT-I SNAP ESC", "12/25/1994 Sun xmas", with({"12/25/1994", "Sun xmas"})},
      {"ALT-I on 02/29/1992 gives a day that does not exist, today's weekday and no bell",
       {{"02/29/1992", "Sat leap"}}, "ALT-I SNAP ESC", "02/29/1993 Mon leap", Records{{"02/29/1993", "Mon leap"}}},
      {"ALT-D then ESC: the event is gone from the file", Dentist, "ALT-D SNAP ESC", "", rentFirst},
      {"ALT-D then ALT-A: the file is as it was", Dentist, "ALT-D SNAP ALT-A", "", std::nullopt},
      {"an edit then ALT-A: the file is as it was", Dentist, ToColumn(16) + R"("big " SNAP ALT-A)",
       "03/16/1993 Tue big dentist", std::nullopt},
      {"a text of the table's full 69 characters keeps its last one through an edit",
       {{"03/16/1993", "Tue " + std::string(64, 'a') + "z"}}, "DEL SNAP ESC",
       "03/16/1993 Tue " + std::string(64, 'a') + "z", Records{{"03/16/1993", "Tue " + std::string(64, 'a') + "z"}}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    std::string before = EventFile("14 ", c.before);
    Edited e = Edit(before, c.keys);
    EXPECT_TRUE(e.returned) << "the editor waited for more keys";
    EXPECT_TRUE(e.waitedPastScript) << "the editor left keys unread";
    ASSERT_EQ(e.shots.size(), 1u);
    EXPECT_EQ(e.shots[0].Row(FirstEditRow), c.barRow);
    EXPECT_EQ(e.shots[0].Attr(FirstEditRow, 1), BarAttr) << "the row is still the bar";
    EXPECT_EQ(e.file, c.after ? EventFile("14 ", *c.after) : before);
    EXPECT_EQ(e.bells, c.bells);
  }
}

TEST(Editor, DeletedEventIsABlankBarOfADatesWidth) {
  Edited e = Edit(EventFile("14 ", Dentist), "ALT-D SNAP ESC");
  ASSERT_EQ(e.shots.size(), 1u);
  EXPECT_EQ(e.shots[0].Attr(FirstEditRow, 10), BarAttr);
  EXPECT_EQ(e.shots[0].Attr(FirstEditRow, 11), PlainAttr);
  EXPECT_EQ(e.shots[0].Row(FirstEditRow + 1), "03/01/1993 Mon rent");
}

TEST(Editor, EndOnAnEmptyFileKeepsNothingTyped) {
  // No event: the bar goes on no slot, and what is typed there is lost with it.
  Edited e = Edit("14 \r\n", R"(SNAP END "1" ESC)");
  EXPECT_TRUE(e.returned);
  ASSERT_EQ(e.shots.size(), 1u);
  for (int row = FirstEditRow; row <= 22; ++row) EXPECT_EQ(e.shots[0].Row(row), "") << row;
  EXPECT_EQ(e.shots[0].Attr(FirstEditRow, 1), BarAttr) << "a blank bar on row 1";
  EXPECT_EQ(e.file, "14 \r\n");
}

// No event in the file: the editing keys have nothing under the bar to work on, the bar stays
// blank, and ESC leaves the file byte for byte as it was, whatever its header.
TEST(Editor, AFileWithoutEventsIsLeftAsItWas) {
  struct Case {
    const char* intent;
    std::string file;
    std::string keys;  // then a SNAP and ESC
  };
  const Case cases[] = {
      {"DEL", "14 \r\n", "DEL"},
      {"a digit over the date", "14 \r\n", R"("1")"},
      {"a whole date typed", "14 \r\n", R"("03161993")"},
      {"ALT-I", "14 \r\n", "ALT-I"},
      {"ALT-D", "14 \r\n", "ALT-D"},
      {"text typed where an event's text would start", "14 \r\n", ToColumn(16) + R"("x")"},
      {"BACKSPACE in the text's columns", "14 \r\n", ToColumn(17) + "BKSP"},
      {"a header that a rewrite would give a space and a line end", "14", R"(DEL "1" ALT-I)"},
      {"a zero-length file", "", R"(DEL "1" ALT-I)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    Edited e = Edit(c.file, c.keys + " SNAP ESC");
    EXPECT_TRUE(e.returned) << "the editor waited for more keys";
    EXPECT_TRUE(e.waitedPastScript) << "the editor left keys unread";
    ASSERT_EQ(e.shots.size(), 1u);
    EXPECT_EQ(e.shots[0].Row(FirstEditRow), "") << "the bar stays blank";
    EXPECT_EQ(e.shots[0].Attr(FirstEditRow, 1), BarAttr);
    EXPECT_EQ(e.file, c.file);
    EXPECT_EQ(e.bells, 0u);
  }
}

// --- Whole visits ---

TEST(Editor, LayoutAndLeavingWithAltA) {
  MorvelRun run;
  std::string before = EventFile("14 ", Dentist);
  run.WriteFile("COMEVENT", before);
  EXPECT_EQ(run.Run("", "ALT-E SNAP ALT-A SNAP ESC"), 0);
  ASSERT_EQ(run.snaps.size(), 3u);
  const auto& s = run.snaps[0];
  EXPECT_EQ(s.Row(1).substr(0, 34), "Morvel 5.1.....Active Event File: ") << "the title stays\n" << s.Text();
  EXPECT_EQ(s.Row(2), std::string(54, ' ') + " Today is Mon 03/15/1993") << "no heading on row 2";
  EXPECT_EQ(s.Row(3), "03/16/1993 Tue dentist");
  EXPECT_EQ(s.Row(4), "03/01/1993 Mon rent");
  for (int row = 5; row <= 22; ++row) EXPECT_EQ(s.Row(row), "") << row;
  EXPECT_EQ(s.Attr(3, 1), BarAttr);
  EXPECT_EQ(s.Attr(3, 22), BarAttr) << "the bar covers the row's text";
  EXPECT_EQ(s.Attr(3, 23), PlainAttr);
  EXPECT_EQ(s.Attr(4, 1), PlainAttr);
  EXPECT_EQ(s.Row(23), " ALT-A abort ALT-D delete event ALT-I increment year ESC save changes & exit");
  EXPECT_EQ(s.Row(24), " PGUP, PGDN, HOME, END, UP/DN ARROWS move hilite bar DEL delete char at cursor");
  EXPECT_EQ(s.Row(25), " LEFT/RIGHT ARROWS move cursor OTHER CHARACTERS inserted as you type");
  constexpr uint8_t KeyName = 0x3E, KeyText = 0x31;  // yellow and blue on cyan
  EXPECT_EQ(s.Attr(23, 2), KeyName);
  EXPECT_EQ(s.Attr(23, 8), KeyText);
  EXPECT_EQ(s.Attr(24, 40), KeyText);
  EXPECT_EQ(s.Attr(25, 32), KeyName);

  const auto& listed = run.snaps[1];
  EXPECT_EQ(listed.Row(2).substr(0, 22), "Checking coming events") << listed.Text();
  EXPECT_EQ(listed.Row(3), "03/16/1993 Tue dentist");
  EXPECT_NE(listed.Row(24).find("F1-EXIT"), std::string::npos) << "the legend is back";
  EXPECT_EQ(run.ReadFile("COMEVENT"), before);
}

TEST(Editor, ProtectedFileEditedAndListedAgain) {
  // Password "abc"; the texts are stored scrambled.
  MorvelRun run;
  run.WriteFile("COMEVENT", EventFile("14 \xC2\xC4\xC6", {{"03/16/1993", Scrambled("Tue dentist")},
                                                          {"03/01/1993", Scrambled("Mon rent")}}));
  EXPECT_EQ(run.Run("", "\"abc\" ENTER ALT-E SNAP " + ToColumn(16) + "\"big \" ESC SNAP ESC"), 0);
  ASSERT_EQ(run.snaps.size(), 3u);
  EXPECT_EQ(run.snaps[0].Row(3), "03/16/1993 Tue dentist") << "edited plain\n" << run.snaps[0].Text();
  EXPECT_EQ(run.snaps[0].Row(4), "03/01/1993 Mon rent");
  EXPECT_EQ(run.ReadFile("COMEVENT"),
            EventFile("14 \xC2\xC4\xC6",
                      {{"03/01/1993", Scrambled("Mon rent")}, {"03/16/1993", Scrambled("Tue big dentist")}}))
      << "scrambled on disk, sorted";
  EXPECT_EQ(run.snaps[1].Row(3), "03/16/1993 Tue big dentist") << run.snaps[1].Text();
}

TEST(Editor, CalendarInTheEditorGivesTheRowBack) {
  MorvelRun run;
  run.WriteFile("COMEVENT", EventFile("14 ", Dentist));
  EXPECT_EQ(run.Run("", "ALT-E " + ToColumn(16) + "SNAP ALT-C SNAP ESC SNAP \"x\" SNAP ESC ESC"), 0);
  ASSERT_EQ(run.snaps.size(), 5u);
  EXPECT_EQ(run.snaps[1].Char(5, 50), 0xDA) << "the calendar's box\n" << run.snaps[1].Text();
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(run.snaps[2].Row(row), run.snaps[0].Row(row)) << row;
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(run.snaps[2].Attr(row, column), run.snaps[0].Attr(row, column)) << row << "," << column;
    }
  }
  EXPECT_EQ(run.snaps[3].Row(3), "03/16/1993 Tue xdentist") << "typing goes on at column 16";
}

// --- Paging ---

// Events 1..n, all on one date, so that the sort keeps their order: row text names the slot.
std::string Numbered(int n) {
  Records r;
  for (int i = 1; i <= n; ++i) r.push_back({"03/16/1993", "Tue event " + std::to_string(100 + i).substr(1)});
  return EventFile("14 ", r);
}
std::string SlotLine(int slot) {
  return "03/16/1993 Tue event " + std::to_string(100 + slot).substr(1);
}

struct PagingCase {
  const char* intent;
  int events;
  std::string keys;  // then SNAP
  int topSlot;       // slot on window row 1
  int rowsDrawn;     // rows from row 1 that show slots top, top + 1, ...; the rest are blank
  int barRow;        // window row of the bar, over slot topSlot + barRow - 1
};

TEST(Editor, Paging) {
  // clang-format off
  const std::vector<PagingCase> cases = {
      {"the first page", 40, "", 1, 19, 1},
      {"PgDn with 40 events: slots 19-37, the bar on 37", 40, "PGDN", 19, 19, 19},
      {"PgDn with exactly 37 events: slots 19-37, the bar on 37 in row 19", 37, "PGDN", 19, 19, 19},
      {"PgDn twice: 37-40, the bar on 40", 40, "PGDN PGDN", 37, 4, 4},
      {"End with 40 events: slots 22-39 and the bar on 40 in row 19", 40, "END", 22, 19, 19},
      {"End with 5 events: the bar on 5 in row 5", 5, "END", 1, 5, 5},
      {"PgUp after PgDn: the first page", 40, "PGDN PGUP", 1, 19, 1},
      {"Home after End: the first page", 40, "END HOME", 1, 19, 1},
      {"Down on row 19 scrolls up a row", 40, Keys("DOWN", 19), 2, 19, 19},
      {"Up on row 1 scrolls down a row", 40, Keys("DOWN", 19) + Keys("UP", 19), 1, 19, 1},
      {"Down stops at the last event", 5, Keys("DOWN", 9), 1, 5, 5},
      {"PgDn on the last event does nothing", 5, "END PGDN", 1, 5, 5},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    Edited e = Edit(Numbered(c.events), c.keys + " SNAP ALT-A");
    ASSERT_EQ(e.shots.size(), 1u);
    const Shot& s = e.shots[0];
    for (int row = 1; row <= EditRows; ++row) {
      int screenRow = FirstEditRow + row - 1;
      EXPECT_EQ(s.Row(screenRow), row <= c.rowsDrawn ? SlotLine(c.topSlot + row - 1) : "") << "row " << row;
      if (row == c.barRow) {
        EXPECT_EQ(s.Attr(screenRow, 1), BarAttr) << "row " << row;
      } else if (row <= c.rowsDrawn) {
        EXPECT_EQ(s.Attr(screenRow, 1), PlainAttr) << "row " << row;
      } else {
        EXPECT_EQ(s.Attr(screenRow, 1) & 0xF0, 0) << "row " << row << ": a blank row on black";
      }
    }
  }
}

TEST(Editor, PageKeysThatDoNothingOrLandShort) {
  namespace scan = bios::keyboard::scan;
  constexpr uint8_t Home = scan::Home, PgUp = scan::PageUp, End = scan::End, PgDn = scan::PageDown;
  struct Case {
    const char* intent;
    uint8_t key;
    int top, bottom, bar, events;
    std::optional<EditorPage> target;
  };
  const Case cases[] = {
      {"PgUp on slot 1", PgUp, 1, 19, 1, 40, std::nullopt},
      {"Home on slot 1", Home, 1, 19, 1, 40, std::nullopt},
      {"PgDn on the last event", PgDn, 19, 37, 40, 40, std::nullopt},
      {"End on the last event", End, 22, 39, 40, 40, std::nullopt},
      {"PgUp from a page at slot 10 stops at slot 1", PgUp, 10, 28, 12, 40, EditorPage{1, 19, 1, 1}},
      {"End with exactly 19 events: the bar on 19 in row 19", End, 1, 19, 1, 19, EditorPage{1, 18, 19, 19}},
      {"PgDn from a page PgUp filled past the last event draws nothing: bar on row 1", PgDn, 1, 19, 1, 10,
       EditorPage{19, 10, 10, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PageKeyTarget(c.key, c.top, c.bottom, c.bar, c.events), c.target) << c.intent;
  }
}

}  // namespace
}  // namespace morvel
