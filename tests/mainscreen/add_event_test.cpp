#include "mainscreen/add_event.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "datasegment/morvel.h"
#include "dates/dates.h"
#include "screenkit/colours.h"
#include "screenkit/key_input.h"
#include "store/event_file.h"
#include "support/morvel_dos_fixture.h"

namespace morvel {
namespace {

using testing_support::MorvelOnDos;

constexpr std::string_view EventFile = "C:\\COMEVENT";
constexpr std::string_view HostName = "COMEVENT";
constexpr uint8_t F3 = 0x3D, F10 = 0x44;

// Two records out of order, so that a rewrite shows in the file: the dialog sorts after every
// addition, and leaves the file alone when it adds nothing.
const std::string UnsortedMonthFirst = "14 \r\n12/31/1993\r\nFri last\r\n01/01/1993\r\nFri first\r\n";
const std::string UnsortedDayFirst = "14 \r\n31/12/1993\r\nFri last\r\n01/01/1993\r\nFri first\r\n";

std::string StoredRecords(int n) {
  std::string s = "14 \r\n";
  for (int i = 0; i < n; ++i) s += "01/01/1990\r\nMon old\r\n";
  return s;
}

std::string File(const std::vector<std::string>& records) {
  std::string s = "14 \r\n";
  for (const std::string& r : records)
    s += r.substr(0, r.find('|')) + "\r\n" + r.substr(r.find('|') + 1) + "\r\n";
  return s;
}

// What a visit has done before its first command: colours, date order, today, the file counted.
void StartVisit(Morvel& m, DateOrder order) {
  SetDefaultColours(m);
  m.dates().dateOrder = order;
  RefreshToday(m);
  m.store().EventFile = EventFile;
  CountEvents(m);
}

struct DialogCase {
  const char* intent;
  DateOrder order;
  int dialogs;  // F2 pressed this often in one visit
  const char* keys;
  std::vector<std::string> after;  // the records afterwards; empty with `unchanged`
  bool unchanged = false;          // the file keeps its bytes: nothing added, nothing rewritten
};

TEST(AddEventDialog, AddsWhatTheAnswersSayAndNothingElse) {
  constexpr DateOrder MF = DateOrder::MonthFirst;
  const std::string first = "01/01/1993|Fri first", last = "12/31/1993|Fri last";
  // clang-format off
  const std::vector<DialogCase> cases = {
      {"ENTER at the date prompt means today", MF, 1, R"(ENTER "Lunch" ENTER ENTER)",
       {first, "03/15/1993|Mon Lunch", last}},
      {"a short date is completed; n adds once", MF, 1, R"("12/25" ENTER "Party" ENTER "n" ENTER)",
       {first, "12/25/1993|Sat Party", last}},
      {"day-first order, the typed dots kept", DateOrder::DayFirst, 1,
       R"("25.12" ENTER "Party" ENTER ENTER)",
       {"01/01/1993|Fri first", "25.12.1993|Sat Party", "31/12/1993|Fri last"}},
      {"ESC at the date prompt", MF, 1, "ESC", {}, true},
      {"an invalid date, after its message", MF, 1, R"("13/45" ENTER "x")", {}, true},
      {"ESC at the text prompt", MF, 1, R"("12/25" ENTER "Par" ESC)", {}, true},
      {"an empty text", MF, 1, R"("12/25" ENTER ENTER)", {}, true},
      {"a backslash anywhere in the text", MF, 1, R"("12/25" ENTER "Par\\ty" ENTER)", {}, true},
      {"ESC at the duplicate question: nothing added, but sorted", MF, 1,
       R"("12/25" ENTER "Party" ENTER ESC)", {first, last}},
      {"a double quote repeats the previous date and text", MF, 2,
       R"("12/25" ENTER "Party" ENTER ENTER "\"" ENTER "\"" ENTER ENTER)",
       {first, "12/25/1993|Sat Party", "12/25/1993|Sat Party", last}},
      {"an entry left at the duplicate question still counts as the previous one", MF, 2,
       R"("12/25" ENTER "Party" ENTER ESC "\"" ENTER "\"" ENTER ENTER)",
       {first, "12/25/1993|Sat Party", last}},
      {"a double quote's date is taken as valid, whatever the dialog before found", MF, 3,
       R"("12/25" ENTER "Party" ENTER ENTER "2/30" ENTER "x" "\"" ENTER "\"" ENTER ENTER)",
       {first, "12/25/1993|Sat Party", "12/25/1993|Sat Party", last}},
      {"a double quote as the visit's first date: an empty date, which the save drops", MF, 1,
       R"("\"" ENTER "Party" ENTER ENTER)", {first, last}},
      {"the same with a series: no record steps from the empty date into year 0", MF, 1,
       R"("\"" ENTER "Party" ENTER "w" ENTER "3" ENTER)", {first, last}},
      {"m and 11: a monthly series", MF, 1, R"("1/15" ENTER "Rent" ENTER "m" ENTER "11" ENTER)",
       {first, "01/15/1993|Fri Rent", "02/15/1993|Mon Rent", "03/15/1993|Mon Rent", "04/15/1993|Thu Rent",
        "05/15/1993|Sat Rent", "06/15/1993|Tue Rent", "07/15/1993|Thu Rent", "08/15/1993|Sun Rent",
        "09/15/1993|Wed Rent", "10/15/1993|Fri Rent", "11/15/1993|Mon Rent", last}},
      {"only the first letter counts: yes is yearly", MF, 1,
       R"("12/25" ENTER "Xmas" ENTER "yes" ENTER "2" ENTER)",
       {first, "12/25/1993|Sat Xmas", last, "12/25/1994|Sun Xmas"}},
      {"another letter asks the count and adds nothing", MF, 1,
       R"("12/25" ENTER "Party" ENTER "q" ENTER "3" ENTER)", {first, last}},
      {"a count that is not a number adds nothing", MF, 1,
       R"("12/25" ENTER "Party" ENTER "w" ENTER "abc" ENTER)", {first, last}},
      {"ESC at the count adds nothing", MF, 1, R"("12/25" ENTER "Party" ENTER "w" ENTER "3" ESC)",
       {first, last}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    MorvelOnDos pc;
    std::string before = c.order == MF ? UnsortedMonthFirst : UnsortedDayFirst;
    pc.WriteFile(HostName, before);
    bool returned = false;
    auto run = pc.Run(
        [&](Morvel& m) {
          StartVisit(m, c.order);
          for (int i = 0; i < c.dialogs; ++i) AddEventDialog(m);
          returned = true;
          ReadKeyStroke(m);  // every key of the case was the dialog's: this one waits in vain
        },
        c.keys);
    EXPECT_TRUE(returned) << "the dialog waited for more keys";
    EXPECT_TRUE(run.waitedPastScript) << "the dialog left keys unread";
    EXPECT_EQ(pc.ReadFile(HostName), c.unchanged ? before : File(c.after));
  }
}

struct PromptCase {
  const char* intent;
  DateOrder order;
  const char* typed;
  const char* dateRow;     // screen row 9
  const char* weekdayRow;  // screen row 11, before the text
};

TEST(AddEventDialog, ThePromptsShowTheDateOrderAndTheCompletedDate) {
  // clang-format off
  const std::vector<PromptCase> cases = {
      {"month-first", DateOrder::MonthFirst, "12/25", "Enter the date of the event (mm/dd/yyyy): 12/25",
       "12/25/1993 Sat"},
      {"day-first", DateOrder::DayFirst, "25/12", "Enter the date of the event (dd/mm/yyyy): 25/12",
       "25/12/1993 Sat"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    MorvelOnDos pc;
    pc.WriteFile(HostName, "14 \r\n");
    std::vector<std::string> atText, atDuplicate;
    int snaps = 0;
    uint8_t dialogAttr = 0, attrSeen = 0;
    pc.onSnap = [&] {
      std::vector<std::string>& rows = snaps++ == 0 ? atText : atDuplicate;
      for (int row = 7; row <= 16; ++row) rows.push_back(pc.RowText(row));
      if (snaps == 1) attrSeen = pc.AttrAt(9, 1);
    };
    pc.Run(
        [&](Morvel& m) {
          StartVisit(m, c.order);
          dialogAttr = uint8_t(m.colours().AddBackground << 4 | m.colours().AddText);
          AddEventDialog(m);
        },
        std::string("\"") + c.typed + R"(" ENTER SNAP "Party" ENTER SNAP ESC)");
    ASSERT_EQ(snaps, 2);
    EXPECT_EQ(atText, (std::vector<std::string>{"", "", c.dateRow, "Enter event:", c.weekdayRow, "", "", "",
                                                "", ""}));
    EXPECT_EQ(attrSeen, dialogAttr) << "the dialog's colours";
    EXPECT_EQ(atDuplicate[5], "Duplicate? [N]");
    EXPECT_EQ(atDuplicate[6],
              " (Y = yearly, M = monthly, B = Bi-weekly, W = weekly, S = Same Day Each Month)");
    EXPECT_EQ(atDuplicate[4], std::string(c.weekdayRow) + " Party");
  }
}

struct MessageCase {
  const char* intent;
  int stored;
  const char* keys;               // SNAP where the message waits for its key
  std::vector<std::string> rows;  // screen rows 8 and 9 then
  uint32_t bells;
};

TEST(AddEventDialog, AnInvalidDateOrAFullFileLeavesTheFileWithAMessage) {
  // clang-format off
  const std::vector<MessageCase> cases = {
      {"an invalid date", 0, R"("2/30" ENTER SNAP "x")", {"Invalid Date. Press any key...", ""}, 1},
      {"600 events already: the single event is refused", 600, R"(ENTER "Lunch" ENTER ENTER SNAP "x")",
       {"The event file is full: 600 events is the limit. Use <F6> to flush events.", "Press any key..."}, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    MorvelOnDos pc;
    std::string before = StoredRecords(c.stored);
    pc.WriteFile(HostName, before);
    std::vector<std::string> rows;
    pc.onSnap = [&] { rows = {pc.RowText(8), pc.RowText(9)}; };
    char lastKey = 1;
    auto run = pc.Run(
        [&](Morvel& m) {
          StartVisit(m, DateOrder::MonthFirst);
          AddEventDialog(m);
          lastKey = m.input().LastKey;
          ReadKeyStroke(m);
        },
        c.keys);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(lastKey, 0) << "the key that closed the message is no command";
    EXPECT_TRUE(run.waitedPastScript);
    EXPECT_EQ(run.bells, c.bells);
    EXPECT_EQ(pc.ReadFile(HostName), before);
  }
}

// Columns 42-71 of a screen row, trailing spaces dropped: the caution window's text area.
std::string CautionText(const MorvelOnDos& pc, int row) {
  std::string s;
  for (int column = 42; column <= 71; ++column) s.push_back(char(pc.CharAt(row, column)));
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

struct CautionCase {
  const char* intent;
  int stored;
  bool shown;
  uint8_t nextKey;  // the extended key the command loop reads next
};

TEST(AddEventDialog, TheCautionWindowComesAfter590EventsAndSwallowsItsKey) {
  // clang-format off
  const std::vector<CautionCase> cases = {
      {"591 after the add: the caution, closed by F3, which does nothing", 590, true, F10},
      {"590 after the add: no caution, so F3 is the next command", 589, false, F3},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    MorvelOnDos pc;
    pc.WriteFile(HostName, StoredRecords(c.stored));
    std::vector<std::string> caution;
    uint8_t frameCorner = 0, textAttr = 0;
    pc.onSnap = [&] {
      for (int row = 5; row <= 18; ++row) caution.push_back(CautionText(pc, row));
      frameCorner = pc.CharAt(4, 40);
      textAttr = pc.AttrAt(5, 42);
    };
    uint16_t count = 0;
    char lastKeyAfter = 1, nextKey = 0;
    bool nextExtended = false;
    uint8_t dialogAttr = 0;
    std::string row5After;
    pc.Run(
        [&](Morvel& m) {
          StartVisit(m, DateOrder::MonthFirst);
          dialogAttr = uint8_t(m.colours().DialogBackground << 4 | m.colours().DialogText);
          AddEventDialog(m);
          count = m.store().EventCount;
          lastKeyAfter = m.input().LastKey;
          row5After = pc.RowText(5);
          ReadKeyStroke(m);
          nextKey = m.input().LastKey;
          nextExtended = m.input().ExtendedKey;
        },
        R"(ENTER "Lunch" ENTER ENTER SNAP F3 F10)");
    EXPECT_EQ(count, c.stored + 1);
    EXPECT_EQ(uint8_t(nextKey), c.nextKey);
    EXPECT_TRUE(nextExtended);
    if (!c.shown) {
      EXPECT_NE(frameCorner, 0xC9);
      continue;
    }
    EXPECT_EQ(caution,
              (std::vector<std::string>{
                  "CAUTION !!!...", "", "You are approaching the", "maximum number of events",
                  "that MORVEL can handle.", "600 events is the limit.", "Before it is too late,",
                  "please take a moment to", "delete some of the events", "you no longer need to",
                  "save. Use the <F6> key to", "FLUSH events.", "", "Press any key to continue..."}));
    EXPECT_EQ(frameCorner, 0xC9) << "a double frame from column 40, row 4";
    EXPECT_EQ(textAttr, dialogAttr);
    EXPECT_EQ(lastKeyAfter, 0);
    EXPECT_EQ(row5After, "") << "the list area is cleared for the listing";
  }
}

}  // namespace
}  // namespace morvel
