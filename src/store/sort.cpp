#include "datasegment/date_state.h"
#include "datasegment/morvel.h"
#include "store/event_table.h"

// The two passes of SortEventFile: a gapped insertion sort on whole slots, first by the date key,
// then, within one date, by the time of day written at the start of the event text.

namespace morvel {

namespace {
constexpr int PrefixLength = 4;
constexpr int TimeWindow = 8;

void Exchange(StoreState& s, int a, int b) {
  s.swapDate = s.Slot(a).date;
  s.swapText = s.Slot(a).text;
  s.Slot(a).date = s.Slot(b).date;
  s.Slot(a).text = s.Slot(b).text;
  s.Slot(b).date = s.swapDate;
  s.Slot(b).text = s.swapText;
}

// Year, then month, then day, as text.
std::string DateKey(std::string_view date, DateOrder order) {
  std::string month = order == DateOrder::MonthFirst ? rt::Copy(date, 1, 2) : rt::Copy(date, 4, 2);
  std::string day = order == DateOrder::MonthFirst ? rt::Copy(date, 4, 2) : rt::Copy(date, 1, 2);
  return rt::Copy(date, 7, 4) + month + day;
}

// Characters 5 to 12 of the text; a one-digit hour ("9:30 PM ") moved in line with two-digit ones.
std::string TimeWindowOf(std::string_view text) {
  std::string w = rt::Copy(text, PrefixLength + 1, TimeWindow);
  if (w.size() == size_t(TimeWindow) && w[TimeWindow - 1] == ' ') w = rt::Copy("0" + w, 1, TimeWindow);
  return w;
}

// Minutes of the day; "PM" anywhere adds 12 hours, whatever the hour, so 12:30 PM is 24:30.
int TimeOf(std::string_view window) {
  std::string w = rt::UpCase(window);
  int c = rt::Pos(":", w);
  std::string hourText = c == 0 ? std::string() : rt::Copy(w, 1, std::min(c - 1, 2));
  std::string minuteText = rt::Copy(w, c + 1, 2);
  long hour = rt::ToNumber(hourText);
  long minute = rt::ToNumber(minuteText);
  if (rt::Pos("PM", w) > 0) hour += 12;
  return int(hour * 60 + minute);
}

void DatePass(StoreState& s, DateOrder order, int g) {
  for (int i = 1; i < s.SortLimit - g; ++i) {
    for (int j = i; j >= 1; j -= g) {
      if (DateKey(s.Slot(j).date, order) < DateKey(s.Slot(j + g).date, order)) break;
      // Equal keys are exchanged too.
      Exchange(s, j, j + g);
    }
  }
}

void TimePass(StoreState& s, int g) {
  for (int i = 1; i < s.SortLimit - g; ++i) {
    // The walk goes through the whole run of equal dates below slot i, in order or not.
    for (int j = i; j >= 1 && s.Slot(j).date.view() == s.Slot(j + g).date.view(); j -= g) {
      std::string lower = TimeWindowOf(s.Slot(j).text);
      std::string upper = TimeWindowOf(s.Slot(j + g).text);
      if (rt::Pos(":", lower) == 0 && rt::Pos(":", upper) == 0) continue;
      if (TimeOf(upper) < TimeOf(lower)) Exchange(s, j, j + g);
    }
  }
}

// SortLimit stays within the table, whatever a caller left in it.
void LimitSortLimit(StoreState& s) {
  if (s.SortLimit > EventTableSlots + 1) s.SortLimit = EventTableSlots + 1;
}
}  // namespace

int FirstGap(int sortLimit) {
  if (sortLimit <= 2) return 0;
  int log2 = 0;
  while ((sortLimit >> (log2 + 1)) != 0) ++log2;
  int k = log2 - 1;
  return k <= 0 ? 1 : 1 << k;
}

void SortByDate(Morvel& m) {
  StoreState& s = m.store();
  LimitSortLimit(s);
  for (int g = FirstGap(s.SortLimit); g > 0; g /= 2) DatePass(s, m.dates().dateOrder, g);
}

void SortByTime(Morvel& m) {
  StoreState& s = m.store();
  LimitSortLimit(s);
  for (int g = FirstGap(s.SortLimit); g > 0; g /= 2) TimePass(s, g);
}

}  // namespace morvel
