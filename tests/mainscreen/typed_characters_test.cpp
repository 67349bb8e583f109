// Characters beyond ASCII typed into MORVEL through a key script, as a user with a national
// keyboard types them: the host gives each as Alt and its code page 437 code on the keypad, the
// BIOS turns that into the character, and the event file and the screen hold it in code page 437.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/morvel_run.h"

namespace {

using testing_support::EventFile;
using testing_support::MorvelRun;

constexpr const char* PlainHeader = "14 ";
constexpr const char* ProtectedHeader = "14 \xC2\xC4\xC6";  // the password abc, each byte doubled
constexpr const char* Password = "\"abc\" ENTER ";
constexpr int EventTextRow = 11;  // the add dialog's text, behind "03/15/1993 Mon "

// A text line as a protected file stores it: every byte after the weekday prefix doubled.
std::string Scrambled(const std::string& line) {
  std::string s = line;
  for (size_t i = 4; i < s.size(); ++i) s[i] = char(uint8_t(s[i]) << 1);
  return s;
}

struct TypedCase {
  const char* intent;
  bool protectedFile;
  std::string typed;   // in the script, UTF-8
  std::string stored;  // the event's text as the dialog takes it, code page 437
  uint32_t bells;
};

TEST(TypedCharacters, TheAddDialogTakesWhatCodePage437HoldsAndTheFileCanKeep) {
  const std::vector<TypedCase> cases = {
      {"u with diaeresis is 81h, in the dialog, the file and the list", false, "Dr. M\xC3\xBCller",
       "Dr. M\x81ller", 0},
      {"e acute, the pound sign and sharp s", false,
       "Caf\xC3\xA9 \xC2\xA3"
       "5 Stra\xC3\x9F"
       "e",
       "Caf\x82 \x9C"
       "5 Stra\xE1"
       "e",
       0},
      {"a character code page 437 lacks rings the bell and is dropped", false, "5 \xE2\x82\xAC tip", "5  tip",
       1},
      {"in a protected file a byte of 80h and above rings the bell and is not taken", true,
       "Dr. M\xC3\xBCller", "Dr. Mller", 1},
      {"nor are 85h and 8Dh, which would scramble to a line end and DOS's end mark", true,
       "\xC3\xA0 la \xC3\xAC"
       "a",
       " la a", 2},
      {"ASCII is taken there as before", true, "Dr. Muller", "Dr. Muller", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    MorvelRun run;
    run.WriteFile("COMEVENT", EventFile(c.protectedFile ? ProtectedHeader : PlainHeader, {}));
    std::string keys = (c.protectedFile ? Password : "") + std::string("F2 ENTER \"") + c.typed +
                       "\" SNAP ENTER ENTER SNAP ESC";
    ASSERT_EQ(run.Run("", keys), 0) << run.Last().Text();
    ASSERT_EQ(run.snaps.size(), 3u);
    EXPECT_EQ(run.snaps[0].Row(EventTextRow), "03/15/1993 Mon " + c.stored) << run.snaps[0].Text();
    EXPECT_TRUE(run.snaps[1].Contains("03/15/1993 Mon " + c.stored)) << "listed\n" << run.snaps[1].Text();
    std::string line = "Mon " + c.stored;
    EXPECT_EQ(run.ReadFile("COMEVENT"),
              EventFile(c.protectedFile ? ProtectedHeader : PlainHeader,
                        {{"03/15/1993", c.protectedFile ? Scrambled(line) : line}}));
    EXPECT_EQ(run.bells, c.bells);
  }
}

TEST(TypedCharacters, TheEditorTakesWhatTheFileCanKeep) {
  struct EditCase {
    const char* intent;
    bool protectedFile;
    std::string edited;  // the record's text line after u with diaeresis and x typed at its start
    uint32_t bells;
  };
  const std::vector<EditCase> cases = {
      {"a plain file takes it", false, "Tue \x81xdentist", 0},
      {"a protected file refuses it with the bell, and takes the x", true, "Tue xdentist", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    const char* header = c.protectedFile ? ProtectedHeader : PlainHeader;
    auto stored = [&](const std::string& line) { return c.protectedFile ? Scrambled(line) : line; };
    MorvelRun run;
    run.WriteFile("COMEVENT", EventFile(header, {{"03/16/1993", stored("Tue dentist")}}));
    std::string toText;
    for (int column = 1; column < 16; ++column) toText += "RIGHT ";
    std::string keys =
        (c.protectedFile ? Password : "") + std::string("ALT-E ") + toText + "\"\xC3\xBCx\" SNAP ESC ESC";
    ASSERT_EQ(run.Run("", keys), 0) << run.Last().Text();
    EXPECT_EQ(run.snaps[0].Row(3), "03/16/1993 " + c.edited) << run.snaps[0].Text();
    EXPECT_EQ(run.ReadFile("COMEVENT"), EventFile(header, {{"03/16/1993", stored(c.edited)}}));
    EXPECT_EQ(run.bells, c.bells);
  }
}

}  // namespace
