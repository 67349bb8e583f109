#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dates/clock_fixture.h"
#include "store/event_file.h"

namespace morvel::testing {
namespace {

class ScrambleTest : public ::testing::Test, public MorvelWithClock {
 protected:
  std::string Text() const { return m.store().TextBuffer.str(); }
};

TEST_F(ScrambleTest, ScrambleTextDoublesEveryByte) {
  struct Case {
    const char* intent;
    std::string plain;
    std::string scrambled;
  };
  const std::vector<Case> cases = {
      {"abc", "abc", "\xC2\xC4\xC6"},
      {"the prefix too: callers scramble the bare text", "Sat x", std::string("\xA6\xC2\xE8\x40\xF0")},
      {"85h becomes a line feed", "\x85", "\x0A"},
      {"8Dh becomes the DOS end-of-file byte", "\x8D", "\x1A"},
      {"empty stays empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    m.store().TextBuffer = c.plain;
    ScrambleText(m);
    EXPECT_EQ(Text(), c.scrambled);
  }
}

TEST_F(ScrambleTest, UnscrambleTextHalvesFromTheFifthByte) {
  struct Case {
    const char* intent;
    std::string stored;
    std::string plain;
  };
  const std::vector<Case> cases = {
      {"a Saturday prefix and abc", std::string("Sat \xC2\xC4\xC6"), "Sat abc"},
      {"four characters are left alone", std::string("\xC2\xC4\xC6\xC8"), std::string("\xC2\xC4\xC6\xC8")},
      {"three too", "Sat", "Sat"},
      {"the prefix is never touched", std::string("\x80\x80\x80\x80\x80"),
       std::string("\x80\x80\x80\x80\x40")},
      {"the top bit is lost", std::string("Mon \xFF"), std::string("Mon \x7F")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    m.store().TextBuffer = c.stored;
    UnscrambleText(m);
    EXPECT_EQ(Text(), c.plain);
  }
}

TEST_F(ScrambleTest, UnscramblingUndoesScramblingBelow80h) {
  std::string text;
  for (int b = 1; b < 0x80; ++b) text += char(b);
  text.resize(76);
  m.store().TextBuffer = text;
  ScrambleText(m);
  m.store().TextBuffer = "Thu " + Text();
  UnscrambleText(m);
  EXPECT_EQ(Text(), "Thu " + text);
  m.store().TextBuffer = std::string("Thu \xE9");
  UnscrambleText(m);
  EXPECT_EQ(Text(), std::string("Thu \x74")) << "E9h was never a scrambled byte: it halves to 74h";
}

TEST_F(ScrambleTest, ScrambleTableScramblesTheLoadedSlotsBehindThePrefix) {
  StoreState& s = m.store();
  s.Slot(1) = {};
  s.Slot(1).date = "03/15/1993";
  s.Slot(1).text = "Mon abc";
  s.Slot(2).date = "";  // a deleted slot keeps its (empty) text
  s.Slot(3).date = "03/16/1993";
  s.Slot(3).text = "Tue " + std::string(65, 'z');
  s.Slot(4).date = "03/17/1993";
  s.Slot(4).text = "Wed not loaded";
  s.NextSlot = 4;
  ScrambleTable(m);
  EXPECT_EQ(s.Slot(1).text.str(), std::string("Mon \xC2\xC4\xC6"));
  EXPECT_EQ(s.Slot(2).text.str(), "");
  EXPECT_EQ(s.Slot(3).text.str(), "Tue " + std::string(65, char(uint8_t('z') << 1)));
  EXPECT_EQ(s.Slot(4).text.str(), "Wed not loaded") << "slots from NextSlot on are not touched";
}

}  // namespace
}  // namespace morvel::testing
