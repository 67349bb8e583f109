// NormalizeDate on any typed text: the result fits the date, the flag agrees with the date rule,
// and a date it accepted comes back unchanged when completed again; the day number read in
// place agrees with the one of the fields, for the typed text and the completed one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dates/clock_fixture.h"
#include "dates/dates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static morvel::testing::MorvelWithClock f;
  if (size == 0) return 0;
  f.m.dates().dateOrder = (data[0] & 1) ? morvel::DateOrder::DayFirst : morvel::DateOrder::MonthFirst;
  f.SetToday(uint16_t(1980 + data[0] % 100), 3, 15, 1);
  std::string typed(reinterpret_cast<const char*>(data + 1), size - 1);
  f.m.store().DateBuffer = typed;
  auto sameDayNumber = [&](std::string_view text) {
    morvel::DateOrder order = f.m.dates().dateOrder;
    if (morvel::DayNumberOfDate(text, order) != morvel::DayNumberOfFields(text, order)) std::abort();
  };
  sameDayNumber(typed);

  morvel::NormalizeDate(f.m);
  std::string result = f.m.store().DateBuffer.str();
  bool valid = morvel::IsValidDate(result, f.m.dates().dateOrder);
  sameDayNumber(result);
  if (result.size() > 10 || f.m.dates().DateInvalid != (valid ? 0 : 1)) std::abort();
  if (valid) {
    morvel::NormalizeDate(f.m);
    if (f.m.store().DateBuffer.str() != result || f.m.dates().DateInvalid) std::abort();
  }
  morvel::WeekdayOfDate(f.m);
  if (f.m.dates().WeekdayNumber > 6 || f.m.dates().WeekdayName.Length() != 3) std::abort();
  morvel::DayDistance(f.m);
  return 0;
}
