#include <optional>

#include "datasegment/morvel.h"
#include "datasegment/store_state.h"
#include "dates/calendar.h"
#include "dates/dates.h"

// Reading, completing and checking a date text: positions 1-2 and 4-5 hold month and day (or day
// and month), 7-10 the year; positions 3 and 6 are never examined.

namespace morvel {

namespace {
constexpr int FirstField = 1;
constexpr int SecondField = 4;
constexpr int YearField = 7;
constexpr int FieldWidth = 2;
constexpr int YearWidth = 4;
constexpr char DefaultSeparator = '/';
constexpr char Bell = 7;

bool IsSeparator(char c) {
  return c == '/' || c == '-' || c == '.';
}

// The character at position pos (from 1); past the end, none.
char At(std::string_view d, int pos) {
  return pos >= 1 && size_t(pos) <= d.size() ? d[pos - 1] : '\0';
}

// The field of `width` characters from position pos (from 1), read as the run-time reads a
// number (leading spaces, an optional sign, digits to the end); anything else is not a number
// and reads as 0. A field this narrow never leaves the number range.
int32_t Field(std::string_view date, int pos, int width, bool& numbers) {
  std::string_view text =
      size_t(pos) <= date.size() ? date.substr(size_t(pos - 1), size_t(width)) : std::string_view();
  // Digits alone, as every stored date has them, read at once; anything else the general way.
  int32_t digits = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) digits = digits * 10 + (text[i] - '0');
  if (i > 0 && i == text.size()) return digits;
  std::optional<long> value = rt::WholeNumber(text);
  if (!value) {
    numbers = false;
    return 0;
  }
  return int32_t(*value);
}

// The separator before a year the date is completed with: the user's dash or dot, else a slash.
std::string SeparatorFor(std::string_view d) {
  if (rt::Pos("-", d) > 0) return "-";
  if (rt::Pos(".", d) > 0) return ".";
  return std::string(1, DefaultSeparator);
}

void Cut(std::string& d) {
  if (d.size() > size_t(DateLength)) d.resize(DateLength);
}

}  // namespace

DateFields ReadDateFields(std::string_view date, DateOrder order) {
  bool numbers = true;
  int32_t first = 0;
  int32_t second = 0;
  int32_t year = 0;
  // Every stored date has digits alone in all three fields: read at once.
  bool digits = date.size() >= size_t(YearField + YearWidth - 1);
  if (digits) {
    auto digit = [&](int pos) {
      uint32_t v = uint32_t(uint8_t(date[size_t(pos - 1)])) - '0';
      digits &= v <= 9;
      return int32_t(v);
    };
    first = digit(FirstField) * 10 + digit(FirstField + 1);
    second = digit(SecondField) * 10 + digit(SecondField + 1);
    year = ((digit(YearField) * 10 + digit(YearField + 1)) * 10 + digit(YearField + 2)) * 10 +
           digit(YearField + 3);
  }
  if (!digits) {
    first = Field(date, FirstField, FieldWidth, numbers);
    second = Field(date, SecondField, FieldWidth, numbers);
    year = Field(date, YearField, YearWidth, numbers);
  }
  // Made whole at the end, not field by field: a result assembled in memory from narrower
  // stores is slow to read back.
  bool monthFirst = order == DateOrder::MonthFirst;
  return DateFields{monthFirst ? first : second, monthFirst ? second : first, year, numbers};
}

bool IsValidDate(std::string_view date, DateOrder order) {
  DateFields f = ReadDateFields(date, order);
  return f.numbers && f.month >= 1 && f.month <= 12 && f.year >= 0 && f.day >= 1 &&
         f.day <= calendar::DaysInMonth(f.month, f.year);
}

void ValidateDate(Morvel& m) {
  m.dates().DateInvalid = !IsValidDate(m.store().DateBuffer, m.dates().dateOrder);
}

void NormalizeDate(Morvel& m) {
  DateState& s = m.dates();
  std::string d = m.store().DateBuffer.str();
  std::string currentYear = rt::IntToText(int32_t(rt::ToNumber(rt::Copy(s.TodayText, YearField, YearWidth))));

  // Spaces separate fields as slashes do.
  for (char& c : d) {
    if (c == ' ') c = DefaultSeparator;
  }
  // A one-digit first field gets its leading zero.
  if (IsSeparator(At(d, 2))) rt::Insert("0", d, 1, DateLength);
  // Two fields only: the current year completes them.
  if (d.size() == 4) d += SeparatorFor(d) + currentYear;
  Cut(d);
  // A one-digit second field gets its leading zero.
  if (IsSeparator(At(d, 5))) rt::Insert("0", d, 4, DateLength);
  // Still no year: the current one.
  if (d.size() < 7) d += SeparatorFor(d) + currentYear;
  Cut(d);
  // A two-digit year takes today's century.
  if (d.size() == 8) d = rt::Copy(d, 1, 6) + rt::Copy(s.TodayYearText, 1, 2) + rt::Copy(d, 7, 2);

  m.store().DateBuffer = d;
  // The result checked; the bell for a date that is none.
  ValidateDate(m);
  if (s.DateInvalid) m.console().Write(Bell);
}

}  // namespace morvel
