// Every dialog that reads a line, given a hundred characters: the answer stays in its field,
// which ends before the right edge of the dialog's window; nothing else on the screen changes.
#include <gtest/gtest.h>

#include <string>

#include "support/morvel_run.h"

namespace {

using testing_support::EventFile;
using testing_support::MorvelRun;

constexpr int ScreenWidth = 80;

TEST(AnswerFields, EveryDialogKeepsItsAnswerInsideItsWindow) {
  struct {
    const char* dialog;
    std::string open;  // the keys that bring up its question
    int row;           // the screen row of the answer
    int edge;          // the screen column of its window's right edge
  } cases[] = {
      {"add: the date", "F2", 9, 80},
      {"add: the text", "F2 ENTER", 11, 80},
      {"add: the duplicate question", R"(F2 ENTER "dentist" ENTER)", 12, 80},
      {"add: the count", R"(F2 ENTER "dentist" ENTER "m" ENTER)", 14, 80},
      {"view past", "F3", 10, 40},
      {"find keyword", "F5", 9, 62},
      {"find date", "F7", 9, 62},
      {"print menu", "F8", 13, 50},
      {"days notice", "F9", 11, 62},
      {"flush before a date", R"(F6 "1")", 7, 76},
      {"the archive question", R"(F6 "1" "3/15/1993" ENTER)", 10, 62},
      {"flush by date", R"(F6 "3")", 8, 63},
      {"flush all", R"(F6 "4")", 5, 76},
      {"new default days notice", R"(F6 "5")", 6, 76},
      {"another event file", R"(F6 "6")", 6, 76},
  };
  for (const auto& c : cases) {
    MorvelRun run;
    run.WriteFile("COMEVENT", EventFile("14 ", {{"03/16/1993", "Tue dentist"}}));
    run.Run("", c.open + " SNAP \"" + std::string(100, 'x') + "\" SNAP ESC ESC ESC");
    ASSERT_GE(run.snaps.size(), 2u) << c.dialog;
    const auto& before = run.snaps[0];
    const auto& after = run.snaps[1];
    EXPECT_EQ(after.Char(c.row, c.edge - 1), 'x') << c.dialog << ": the field is full\n" << after.Text();
    for (int row = 1; row <= 25; ++row) {
      int from = row == c.row ? c.edge : 1;
      for (int column = from; column <= ScreenWidth; ++column) {
        EXPECT_EQ(after.Char(row, column), before.Char(row, column))
            << c.dialog << ": row " << row << ", column " << column << "\n"
            << after.Text();
        if (after.Char(row, column) != before.Char(row, column)) break;
      }
    }
  }
}

// The dialogs whose answer may be longer than its field: the field scrolls, showing the answer's
// end, so every character typed is taken (F3's days past is read whole, F9's first 10).
TEST(AnswerFields, ALongerAnswerShowsItsEndInItsField) {
  struct {
    const char* dialog;
    std::string open;
    std::string answer;  // longer than the field, no longer than the dialog takes
    int row;
    int edge;
  } cases[] = {
      {"view past", "F3", "123456789", 10, 40},
      {"find keyword", "F5", std::string(40, 'k') + "wxyz", 9, 62},
      {"days notice", "F9", "12345678", 11, 62},
      {"another event file", R"(F6 "6")", std::string(60, 'f') + "wxyz", 6, 76},
  };
  for (const auto& c : cases) {
    MorvelRun run;
    run.WriteFile("COMEVENT", EventFile("14 ", {{"03/16/1993", "Tue dentist"}}));
    run.Run("", c.open + " \"" + c.answer + "\" SNAP ESC ESC ESC");
    ASSERT_GE(run.snaps.size(), 1u) << c.dialog;
    const auto& screen = run.snaps[0];
    std::string end;
    for (int column = c.edge - 4; column < c.edge; ++column) end += char(screen.Char(c.row, column));
    EXPECT_EQ(end, c.answer.substr(c.answer.size() - 4)) << c.dialog << "\n" << screen.Text();
  }
}

}  // namespace
