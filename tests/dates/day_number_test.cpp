/*
 * Holds DayNumberOfDate to the number got the longer way, by ReadDateFields and then
 * calendar::DayNumber, on well-formed, damaged, short and random texts. The texts go through
 * ExpectSameDayNumber, which compares the two results under both date orders. The calendar is the
 * measure in those tests, so an error shared by both sides could pass unseen; the last test
 * therefore checks calendar::DayNumber against fixed numbers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "dates/calendar.h"
#include "dates/dates.h"

namespace morvel::testing {
namespace {

// The day number every reader took before the in-place read: the fields as ReadDateFields
// takes them, counted by the calendar.
int32_t DayNumberByFields(std::string_view date, DateOrder order) {
  // The fields go on unchecked: an empty or damaged text gets a number here too, and
  // DayNumberOfDate must return that same number, not merely reject the text.
  DateFields f = ReadDateFields(date, order);
  return calendar::DayNumber(f.year, f.month, f.day);
}

constexpr DateOrder Orders[] = {DateOrder::MonthFirst, DateOrder::DayFirst};

// A failed EXPECT does not end the loop, so the second order is still tried. The message gives the
// length because trailing spaces and control bytes are hard to see in the printed text.
void ExpectSameDayNumber(std::string_view date, std::string_view intent) {
  for (DateOrder order : Orders) {
    EXPECT_EQ(DayNumberOfDate(date, order), DayNumberByFields(date, order))
        << intent << ": \"" << date << "\" (" << date.size() << " characters), "
        << (order == DateOrder::MonthFirst ? "month first" : "day first");
  }
}

TEST(DayNumberOfDateTest, AgreesWithTheFieldsForDateTextsOfEveryKind) {
  const struct {
    const char* intent;
    // The \x01 row splits its literal because a hex escape takes in all the hex digits that
    // follow, and 1993 would become part of the byte.
    std::string date;
  } cases[] = {
      {"a stored date", "03/15/1993"},
      {"dashes", "03-15-1993"},
      {"dots", "03.15.1993"},
      {"any character where the separators stand",
       "03x15\x01"
       "1993"},
      {"digits where the separators stand", "0301551993"},
      {"a day-first date that is no month-first one", "25/12/1993"},
      {"month and day of 00", "00/00/0000"},
      {"fields of 99", "99/99/9999"},
      {"a month past 12", "13/01/1993"},
      {"a day past the month's end", "02/30/1993"},
      {"the leap day of a leap year", "02/29/1992"},
      {"the leap day of a common year", "02/29/1993"},
      {"the year 0", "01/01/0000"},
      {"a year of 2100, a leap year here", "03/01/2100"},
      {"empty", ""},
      {"only the first field", "03"},
      {"two fields", "03/15"},
      {"a two-digit year", "03/15/93"},
      {"a three-digit year", "03/15/993"},
      {"one digit short of the layout", "03/15/199"},
      {"one-digit month and day, a full year", "3/5/1993"},
      {"a leading space in a field", " 3/15/1993"},
      {"a trailing space in a field", "3 /15/1993"},
      {"a space in the year", "03/15/ 993"},
      {"a plus sign", "+3/15/1993"},
      {"a minus sign in the year", "03/15/-993"},
      {"a minus sign in the day", "03/-1/1993"},
      {"a letter in the month", "0a/15/1993"},
      {"a letter in the year's last place", "03/15/199a"},
      {"a colon, one past '9'", "03/15/199:"},
      {"a slash, one before '0'", "03/1//1993"},
      {"a byte with a digit's low half and a high one", "03/15/199\xb3"},
      {"a byte whose low half is past 9", "0\x3f/15/1993"},
      {"all spaces", "          "},
  };
  for (const auto& c : cases) ExpectSameDayNumber(c.date, c.intent);
}

TEST(DayNumberOfDateTest, AgreesWithTheFieldsForEveryByteAtEveryPosition) {
  // A fault in the check of one position, or of one byte value, shows here alone.
  const std::string date = "12/31/1999";
  for (size_t pos = 0; pos < date.size(); ++pos) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string text = date;
      // Byte 0 does not shorten the text: the string keeps its size of 10, and the view made from
      // it covers the zero too.
      text[pos] = char(byte);
      ExpectSameDayNumber(text, "one byte changed at position " + std::to_string(pos + 1));
    }
  }
}

TEST(DayNumberOfDateTest, AgreesWithTheFieldsForEveryLengthOfADate) {
  for (std::string date : {"12/31/1999", "02/29/1996", "31.12.2000", "7/4/1776  "}) {
    for (size_t n = 0; n <= date.size(); ++n) ExpectSameDayNumber(date.substr(0, n), "a date cut short");
  }
}

TEST(DayNumberOfDateTest, AgreesWithTheFieldsForManyMadeUpTexts) {
  // Texts mostly of digits, with the characters a typed or damaged date holds between them.
  const std::string alphabet = "0123456789012345678901234567890123456789/-. +x:\xb5";
  // The fixed seed makes a failing text come up again on the next run.
  std::mt19937 random(19930315);
  std::uniform_int_distribution<size_t> letter(0, alphabet.size() - 1);
  std::uniform_int_distribution<size_t> length(0, 10);
  for (int i = 0; i < 100000; ++i) {
    // Two separate draws: the first, below 3 in 3 of 11 cases, decides whether a length from 0 to
    // 10 is drawn afresh; otherwise the text has the full 10 characters.
    std::string text(length(random) < 3 ? length(random) : 10, ' ');
    for (char& c : text) c = alphabet[letter(random)];
    ExpectSameDayNumber(text, "a made-up text");
    // One differing text is enough; going on could print thousands of failures.
    if (HasFailure()) return;
  }
}

TEST(DayNumberOfDateTest, AgreesWithTheFieldsForEveryDayOfTheYearsAListingMeets) {
  for (int year : {0, 1, 3, 4, 1900, 1992, 1993, 1996, 2000, 2099, 9999}) {
    for (int month = 0; month <= 13; ++month) {
      // Days and months run one past each end. Day-first order reads the same text with the fields
      // exchanged, so there the month goes up to 32.
      for (int day = 0; day <= 32; ++day) {
        char text[11];
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", month, day, year);
        ExpectSameDayNumber(text, "a date in the stored layout");
      }
    }
  }
}

TEST(CalendarTest, DayNumberCountsYearsBeforeTheYearZeroDownward) {
  // Years below 0 come from a year field such as "-999"; their leap years round down, the
  // years -4, -8 ... being leap years as 0 is.
  const struct {
    const char* intent;
    // The numbers step back from day 1: the year -1 starts 365 days earlier, at 1 - 365 = -364,
    // and the year -4 at -1094 - 366 = -1460.
    int32_t year, month, day, number;
  } cases[] = {
      {"1 January of the year 0 is day 1", 0, 1, 1, 1},
      {"the year 0 has 366 days", 1, 1, 1, 367},
      {"one common year before it", -1, 1, 1, -364},
      {"three common years before it", -3, 1, 1, -1094},
      {"the leap year -4 has 366 days", -4, 1, 1, -1460},
      {"and the year -5 365 more", -5, 1, 1, -1825},
      {"the leap day of the year -4 is counted after February", -4, 3, 1, -1460 + 31 + 29},
      {"a month below 1 counts no months", 1993, 0, 1, calendar::DayNumber(1993, 1, 1)},
      {"a month past 12 counts the whole year", 1992, 14, 0, calendar::DayNumber(1993, 1, 0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(calendar::DayNumber(c.year, c.month, c.day), c.number) << c.intent;
  }
}

}  // namespace
}  // namespace morvel::testing
