// The first-run set-up and the password prompt as a user meets them: whole visits of MORVEL on a
// headless machine, driven by key scripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/morvel_run.h"

namespace {

using testing_support::EventFile;
using testing_support::MorvelRun;

// The set-up's rows: the days notice on row 1, its text on rows 2 to 7, the password questions
// from row 9 on.
constexpr int PasswordRow = 9, ConfirmRow = 10, PasswordMessageRow = 11;
const std::string PasswordQuestion = "Enter a PASSWORD (10 characters max.): ";
const std::string ConfirmQuestion = "Enter the PASSWORD again for confirmation:";
const std::string OutOfRange = "That is not a whole number from -32768 to 32767. Please type one such as 14.";
const std::string NotANumber = "That is not a whole number of days. Please type a number such as 14.";

TEST(FirstRunSetup, DaysNoticeAnswers) {
  struct {
    const char* intent;
    std::string args;
    std::string keys;
    std::string fileName;
    std::optional<std::string> file;  // none: no file was created
    std::string message;              // on row 2 of the first SNAP, when given
  } cases[] = {
      {"ESC leaves the set-up, and nothing is created", "", "ESC", "COMEVENT", std::nullopt, ""},
      {"a mistyped file name is left with ESC", "notes", "ESC", "NOTES", std::nullopt, ""},
      {"ESC after a wrong answer leaves too", "", R"("1x" ENTER ESC)", "COMEVENT", std::nullopt, ""},
      {"a number beyond 16 bits is told so", "", R"("99999" ENTER SNAP "14" ENTER ENTER ENTER ESC)",
       "COMEVENT", "14 \r\n", OutOfRange},
      {"one past the highest is out of range", "", R"("32768" ENTER SNAP "7" ENTER ENTER ENTER ESC)",
       "COMEVENT", "7 \r\n", OutOfRange},
      {"one below the lowest is out of range", "", R"("-32769" ENTER SNAP "7" ENTER ENTER ENTER ESC)",
       "COMEVENT", "7 \r\n", OutOfRange},
      {"the lowest number is taken", "", R"("-32768" ENTER ENTER ENTER ESC)", "COMEVENT", "-32768 \r\n", ""},
      {"a text that is no number is called so", "", R"("1x" ENTER SNAP "7" ENTER ENTER ENTER ESC)",
       "COMEVENT", "7 \r\n", NotANumber},
  };
  for (const auto& c : cases) {
    MorvelRun run;
    EXPECT_EQ(run.Run(c.args, c.keys), 0) << c.intent << ": the program ends as a normal leave does";
    if (!c.message.empty()) {
      EXPECT_EQ(run.snaps[0].Row(2), c.message) << c.intent << "\n" << run.snaps[0].Text();
    }
    if (c.file) {
      EXPECT_EQ(run.ReadFile(c.fileName), *c.file) << c.intent;
    } else {
      EXPECT_FALSE(std::filesystem::exists(run.Host(c.fileName))) << c.intent;
      EXPECT_FALSE(run.Last().Contains("days notice")) << c.intent << ": the screen from before is back\n"
                                                       << run.Last().Text();
    }
  }
}

TEST(FirstRunSetup, EscAtAPasswordQuestionEndsTheLineAsEnterDoes) {
  struct {
    const char* intent;
    std::string keys;
    std::string shown;  // on the password question's row
    std::string file;
  } cases[] = {
      {"nothing typed: no password", R"("14" ENTER ESC SNAP ENTER ESC)", PasswordQuestion, "14 \r\n"},
      {"what was typed stands, and the confirmation must match it",
       R"("14" ENTER "ab" ESC SNAP "ab" ENTER "ab" ENTER ESC)", PasswordQuestion + "**", "14 \xC2\xC4\r\n"},
  };
  for (const auto& c : cases) {
    MorvelRun run;
    EXPECT_EQ(run.Run("", c.keys), 0) << c.intent;
    const auto& screen = run.snaps[0];
    EXPECT_EQ(screen.Row(PasswordRow), c.shown.substr(0, c.shown.find_last_not_of(' ') + 1))
        << c.intent << "\n"
        << screen.Text();
    EXPECT_EQ(screen.Row(ConfirmRow), ConfirmQuestion) << c.intent << ": on a row of its own";
    EXPECT_EQ(run.ReadFile("COMEVENT"), c.file) << c.intent;
  }
}

TEST(Passwords, OneStarShowsForEachCharacterTyped) {
  struct {
    const char* intent;
    std::optional<std::string> file;  // none: the first-run set-up asks
    std::string keysBefore;           // up to the password question
    std::string keysAfter;            // from there to the end of the visit
    int row;
    std::string question;
  } cases[] = {
      {"the set-up's password", std::nullopt, R"("14" ENTER)", R"("d" ENTER "abd" ENTER "abd" ENTER ESC)",
       PasswordRow, PasswordQuestion},
      {"a protected file's password", EventFile("14 \xC2\xC4\xC6", {}), "", R"("c" ENTER ESC)", 2,
       "Please enter the password: "},
  };
  for (const auto& c : cases) {
    MorvelRun run;
    if (c.file) run.WriteFile("COMEVENT", *c.file);
    EXPECT_EQ(run.Run("", c.keysBefore + R"( "abc" SNAP BKSP SNAP )" + c.keysAfter), 0) << c.intent;
    const auto& typed = run.snaps[0];
    EXPECT_EQ(typed.Row(c.row), c.question + "***") << c.intent << "\n" << typed.Text();
    int star = int(c.question.size()) + 1;
    EXPECT_NE(typed.Foreground(c.row, star), (typed.Attr(c.row, star) >> 4) & 7)
        << c.intent << ": stars that show";
    EXPECT_FALSE(typed.Contains("abc")) << c.intent << ": never the characters";
    EXPECT_EQ(run.snaps[1].Row(c.row), c.question + "**") << c.intent << ": backspace takes one back";
  }
}

TEST(FirstRunSetup, AMessageClearsTheLongerOneBeforeIt) {
  // é, typed as ALT and 130 on the keypad, at the two password questions: a password that
  // cannot be kept, and its long message; then two passwords that differ, and the shorter one.
  constexpr uint8_t Alt = 0x38, Pad1 = 0x4F, Pad3 = 0x51, Pad0 = 0x52, Break = 0x80;
  MorvelRun run;
  int snapsSeen = 0;
  run.atSnap = [&](machine::Machine& m) {
    if (++snapsSeen > 2) return;
    m.QueueScanCode(Alt);
    for (uint8_t pad : {Pad1, Pad3, Pad0}) {
      m.QueueScanCode(pad);
      m.QueueScanCode(pad | Break);
    }
    m.QueueScanCode(Alt | Break);
  };
  EXPECT_EQ(
      run.Run("", R"("14" ENTER SNAP ENTER SNAP ENTER SNAP "ab" ENTER "cd" ENTER SNAP ENTER ENTER ESC)"), 0);
  EXPECT_EQ(run.snaps[2].Row(PasswordMessageRow),
            "Only printable characters below 128 can be kept in a password. Try again.")
      << run.snaps[2].Text();
  EXPECT_EQ(run.snaps[3].Row(PasswordMessageRow), "The passwords do not match. Try again.")
      << run.snaps[3].Text();
  EXPECT_EQ(run.ReadFile("COMEVENT"), "14 \r\n");
}

}  // namespace
