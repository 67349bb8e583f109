#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dates/clock_fixture.h"
#include "store/event_file.h"

namespace morvel::testing {
namespace {

class HeaderTest : public ::testing::Test, public MorvelWithClock {
 protected:
  void Parse(std::string_view header) {
    m.store().EventFileHeader = header;
    m.dates().DaysNotice = 999;
    m.store().HeaderPassword = "stale";
    ParseHeader(m);
  }
};

std::string Doubled(std::string_view s) {
  std::string out;
  for (char c : s) out += char(uint8_t(c) << 1);
  return out;
}

struct ParseCase {
  const char* intent;
  std::string header;
  int16_t daysNotice;
  std::string password;
};

TEST_F(HeaderTest, ParseHeaderReadsDaysNoticeAndPassword) {
  const std::vector<ParseCase> cases = {
      {"an empty header (a zero-length file)", "", 0, ""},
      {"a number with no space", "30", 30, ""},
      {"a number and one trailing space", "14 ", 14, ""},
      {"a minus sign: looking back", "-3 ", -3, ""},
      {"a protected file", "14 " + Doubled("secret"), 14, "secret"},
      {"not a number before the space, the password still counts", "abc " + Doubled("pw"), 0, "pw"},
      {"a leading space ends an empty days text", " 7 x", 0,
       std::string(1, char('7' >> 1)) + char(' ' >> 1) + char('x' >> 1)},
      {"at most 10 password characters", "5 " + Doubled("abcdefghijkl"), 5, "abcdefghij"},
      {"the shortest 16-bit value", "-32768 ", -32768, ""},
      {"the largest 16-bit value", "32767 ", 32767, ""},
      {"beyond 16 bits is not a days notice", "32768 ", 0, ""},
      {"a number with no space that is not one", "3x", 0, ""},
      {"a top bit comes back cleared", std::string("1 \xC2"), 1, "a"},
      {"a second space belongs to the password", "7 " + Doubled("a b"), 7, "a b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    Parse(c.header);
    EXPECT_EQ(int(m.dates().DaysNotice), c.daysNotice);
    EXPECT_EQ(m.store().HeaderPassword.str(), c.password);
  }
}

TEST_F(HeaderTest, BuildHeaderWritesTheShortestNumberAndTheDoubledPassword) {
  struct Case {
    const char* intent;
    int16_t daysNotice;
    const char* password;
    std::string header;
  };
  const std::vector<Case> cases = {
      {"unprotected: the number and one space", 14, "", "14 "},
      {"zero", 0, "", "0 "},
      {"negative", -3, "", "-3 "},
      {"protected", 7, "abc", std::string("7 \xC2\xC4\xC6")},
      {"the longest header", -32768, "0123456789", "-32768 " + Doubled("0123456789")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    m.dates().DaysNotice = c.daysNotice;
    m.store().EventPassword = c.password;
    std::string header = BuildHeader(m);
    EXPECT_EQ(header, c.header);
    EXPECT_LE(header.size(), size_t(HeaderLength));
  }
}

TEST_F(HeaderTest, TenCharacterPasswordsSurviveAWriteAndRead) {
  for (int16_t days : {0, 7, -3, 120, 32767, -32768}) {
    for (const char* password : {"0123456789", "Zz~!  ?/@A", "x"}) {
      SCOPED_TRACE(std::to_string(days) + " " + password);
      m.dates().DaysNotice = days;
      m.store().EventPassword = password;
      Parse(BuildHeader(m));
      EXPECT_EQ(int(m.dates().DaysNotice), days);
      EXPECT_EQ(m.store().HeaderPassword.str(), password);
    }
  }
}

}  // namespace
}  // namespace morvel::testing
