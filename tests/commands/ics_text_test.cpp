/*
 * Checks the text conversions between calendar events and event file records, one table of cases
 * or a few direct calls for each function. In one direction UTF-8 becomes code page 437 or plain
 * ASCII, with the characters written otherwise and any cut reported; in the other, record bytes
 * become UTF-8 again. A clock time is read from the start of a text, and written as one. The
 * functions are called directly, with no command run and no event file.
 */
#include "commands/ics_text.h"

#include <gtest/gtest.h>

namespace {

using ics::ClockTime;

TEST(IcsText, TimeAtTextStart) {
  struct Case {
    const char* text;
    std::optional<ClockTime> time;
    // Where the text after the time begins, as an index: 5 in "9:30 Dentist", past four characters
    // and a space. It is not looked at when no time is expected.
    size_t rest;
    const char* intent;
  };
  const Case cases[] = {
      {"9:30 Dentist", ClockTime{9, 30}, 5, "a one-digit hour"},
      {"09:30 Dentist", ClockTime{9, 30}, 6, "a two-digit hour"},
      {"21:05 Train", ClockTime{21, 5}, 6, "a 24-hour time"},
      {"9:30 PM Dinner", ClockTime{21, 30}, 8, "PM adds twelve hours"},
      {"9:30pm Dinner", ClockTime{21, 30}, 7, "pm right behind the minutes"},
      {"12:30 PM Lunch", ClockTime{12, 30}, 9, "12:30 PM is half past noon, whatever the sort makes of it"},
      {"12:15 AM Night", ClockTime{0, 15}, 9, "12:15 AM is a quarter past midnight"},
      {"10:00 AM", ClockTime{10, 0}, 8, "a time with nothing after it"},
      {"7:45", ClockTime{7, 45}, 4, "a bare time"},
      {"8:00   Wide", ClockTime{8, 0}, 7, "every space before the rest is skipped"},
      {"9:30 AMSTERDAM trip", ClockTime{9, 30}, 5, "AM must be a word of its own"},
      {"Lunch 12:00", std::nullopt, 0, "a time not at the start"},
      {"24:00 Late", std::nullopt, 0, "no hour 24"},
      {"9:60 Odd", std::nullopt, 0, "no minute 60"},
      {"13:00 PM", std::nullopt, 0, "no hour 13 on a twelve-hour clock"},
      {"0:30 AM", std::nullopt, 0, "no hour 0 on a twelve-hour clock"},
      {"10:3 Short", std::nullopt, 0, "minutes have two digits"},
      {"10:30x", std::nullopt, 0, "a time is followed by a space or nothing"},
      {"123:00", std::nullopt, 0, "three digits are no hour"},
      {"", std::nullopt, 0, "an empty text"},
  };
  for (const Case& c : cases) {
    std::optional<ics::TimeAtStart> t = ics::ReadTimeAtStart(c.text);
    // Stops the test on a mismatch, so that below neither optional is read while empty.
    ASSERT_EQ(t.has_value(), c.time.has_value()) << c.intent;
    if (!t) continue;
    EXPECT_EQ(t->time, *c.time) << c.intent;
    EXPECT_EQ(t->rest, c.rest) << c.intent;
  }
}

TEST(IcsText, TimeTextIsTwentyFourHours) {
  // Both parts are padded to two digits, so that sorting the texts sorts the times: "09:05" comes
  // before "14:00", which "9:05" would not.
  EXPECT_EQ(ics::TimeText({0, 5}), "00:05");
  EXPECT_EQ(ics::TimeText({21, 30}), "21:30");
}

TEST(IcsText, SummaryToRecordText) {
  struct Case {
    const char* utf8;
    // Set for a protected file, whose bytes are doubled: 81h would become 102h and lose its top
    // bit.
    bool asciiOnly;
    const char* bytes;
    std::u32string replaced;  // the characters written otherwise, in order
    const char* intent;
  };
  // Some literals are split after a hex escape, because a following letter such as "d" or "a"
  // would be taken as another hex digit.
  const Case cases[] = {
      {"Dentist", false, "Dentist", U"", "ASCII as it is"},
      {"M\u00FCller", false, "M\x81ller", U"", "u umlaut is code page 437's 81h"},
      {"M\u00FCller", true, "Muller", U"\u00FC", "in a protected file, its closest ASCII letter"},
      {"Caf\u00E9 \u20AC5", false, "Caf\x82 ?5", U"\u20AC", "the euro sign is not in the code page"},
      {"\u0141\u00F3d\u017A", false,
       "L\xA2"
       "dz",
       U"\u0141\u017A", "letters the code page lacks, by their base letter"},
      {"It\u2019s", false, "It's", U"\u2019", "the typographic apostrophe as the plain one"},
      {"a\nb\tc", false, "a b c", U"", "a line break and a tab become spaces"},
      {"\u263A", false, "\x01", U"", "the smiling face is the picture of 01h"},
      {"\u263A", true, "?", U"\u263A", "which a protected file cannot hold"},
      {"\u2663", true, "?", U"\u2663", "nor the club, 05h, which doubles into a line feed"},
      {"\xFF"
       "a",
       false, "?a", U"\uFFFD", "a byte that is not UTF-8"},
  };
  for (const Case& c : cases) {
    ics::RecordText t = ics::Utf8ToRecordText(c.utf8, c.asciiOnly, 65);
    EXPECT_EQ(t.bytes, c.bytes) << c.intent;
    std::u32string replaced;
    for (const auto& r : t.replaced) replaced += r.c;
    EXPECT_EQ(replaced, c.replaced) << c.intent;
    // Zero stands for a text that was not cut; each text here is well under the limit of 65.
    EXPECT_EQ(t.cutFrom, 0u) << c.intent;
  }
}

TEST(IcsText, LongSummaryIsCutByCharacters) {
  std::string summary;
  for (int i = 0; i < 70; ++i) summary += "\u00E9";  // two bytes of UTF-8 each, one of the code page
  ics::RecordText t = ics::Utf8ToRecordText(summary, false, 65);
  // The limit counts characters, not UTF-8 bytes: of 70 letters in 140 bytes, 65 stay, each now
  // one byte, and `cutFrom` gives the length before the cut.
  EXPECT_EQ(t.bytes, std::string(65, '\x82'));
  EXPECT_EQ(t.cutFrom, 70u);
  EXPECT_EQ(ics::Utf8ToRecordText(std::string(65, 'x'), false, 65).cutFrom, 0u) << "65 characters fit";
}

TEST(IcsText, CodePageBytesToUtf8) {
  EXPECT_EQ(ics::Cp437ToUtf8Text("M\x81ller \x9C"), "M\u00FCller \u00A3");
}

}  // namespace
