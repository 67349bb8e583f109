#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>

#include "datasegment/date_state.h"
#include "datasegment/morvel.h"
#include "store/event_table.h"

// The two passes of SortEventFile: a gapped insertion sort on whole slots, first by the date key,
// then, within one date, by the time of day written at the start of the event text.
//
// Both passes work on the order of the slots, not on the slots: every record's key is worked out
// once, the insertions move two-byte slot numbers, and the records go to their places once at
// the end of a sort, through the two temporaries. The order they end in is the one the plain
// walks give, exchange for exchange; why each shortcut below changes nothing is told where it
// is taken.

namespace morvel {

namespace {
constexpr int PrefixLength = 4;
constexpr int TimeWindow = 8;
constexpr int MostKeyBytes = 8;  // a year of 4 characters, a month and a day of 2

// The slot each position of the table holds while a pass runs; positions and slots from 1.
using SlotOrder = std::array<uint16_t, EventTableSlots + 1>;

// The date key as one value: its characters from the left in the high bytes, zeros after them,
// and its length. Compared as a whole, it orders as the text of the key does byte by byte (a
// proper prefix is less): where the bytes first differ, a zero of the padding stands against a
// character of the longer key, which is then less only if both keys agree up to its end, and
// when all eight bytes agree the shorter key is the prefix.
struct DateKey {
  uint64_t bytes = 0;
  uint8_t length = 0;
  auto operator<=>(const DateKey&) const = default;
};

// Year, then month, then day, as text, from whatever characters the date has in those places.
DateKey DateKeyOf(std::string_view date, DateOrder order) {
  auto part = [date](int pos, int count) {
    return size_t(pos) > date.size() ? std::string_view() : date.substr(size_t(pos - 1), size_t(count));
  };
  std::string_view month = order == DateOrder::MonthFirst ? part(1, 2) : part(4, 2);
  std::string_view day = order == DateOrder::MonthFirst ? part(4, 2) : part(1, 2);
  DateKey key;
  for (std::string_view piece : {part(7, 4), month, day}) {
    for (char c : piece) {
      key.bytes |= uint64_t(uint8_t(c)) << (8 * (MostKeyBytes - 1 - key.length));
      ++key.length;
    }
  }
  return key;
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

// What the time sort sees of a record: whether its window has a colon, and its time.
struct TimeKey {
  bool colon = false;
  int time = 0;
};

TimeKey TimeKeyOf(std::string_view text) {
  std::string window = TimeWindowOf(text);
  return {rt::Pos(":", window) > 0, TimeOf(window)};
}

// Whether the time sort exchanges a record with the one g slots below it: a pair of which neither
// has a colon stays, and equal times are never exchanged.
bool ComesBefore(const TimeKey& upper, const TimeKey& lower) {
  return (upper.colon || lower.colon) && upper.time < lower.time;
}

// The table's slots from 1 to limit - 1 in the order given: slot p takes the record that stood
// in slot order[p]. Each cycle of the order goes round through the two temporaries.
void PutInOrder(StoreState& s, SlotOrder& order, int limit) {
  for (int p = 1; p < limit; ++p) {
    if (order[p] == p) continue;
    s.swapDate = s.Slot(p).date;
    s.swapText = s.Slot(p).text;
    int q = p;
    while (order[q] != p) {
      int from = order[q];
      s.Slot(q).date = s.Slot(from).date;
      s.Slot(q).text = s.Slot(from).text;
      order[q] = uint16_t(q);
      q = from;
    }
    s.Slot(q).date = s.swapDate;
    s.Slot(q).text = s.swapText;
    order[q] = uint16_t(q);
  }
}

SlotOrder SlotsInPlace(int limit) {
  SlotOrder order{};
  for (int p = 1; p < limit; ++p) order[p] = uint16_t(p);
  return order;
}

// One pass for gap g. The walk for i takes the slot at i + g down its chain (the slots g apart),
// exchanging it with every slot whose key is not less than its own, equal keys too, and stops at
// the first slot whose key is less; the chain below is in key order already, since every walk
// leaves it so. Each slot thus comes to stand above every smaller key and below every equal one
// that stood under it: a pass leaves each chain in key order, and equal keys in the reverse of
// the order they stood in. That order leaves no two slots alike, so any sort that reaches it
// gives the walks' own result, ties included, without a step for every equal pair.
void DatePass(SlotOrder& order, const std::array<DateKey, EventTableSlots + 1>& keys, int limit, int g) {
  struct Link {
    DateKey key;
    int step;  // where in the chain it stood before the pass
    uint16_t slot;
  };
  std::array<Link, EventTableSlots> chain;
  auto inPassOrder = [](const Link& a, const Link& b) {
    return a.key != b.key ? a.key < b.key : a.step > b.step;
  };
  for (int bottom = 1; bottom <= g && bottom < limit; ++bottom) {
    int links = 0;
    for (int p = bottom; p < limit; p += g, ++links) chain[links] = {keys[order[p]], links, order[p]};
    std::sort(chain.begin(), chain.begin() + links, inPassOrder);
    for (int t = 0, p = bottom; t < links; ++t, p += g) order[p] = chain[t].slot;
  }
}

// One pass for gap g. The walk for i goes down the chain from i + g while the two slots have the
// same date, exchanging a pair when ComesBefore holds; an exchange only ever swaps two slots of
// one date, so which slots hold which date never changes in this pass. The plain walk goes on
// through the whole run of equal dates after a pair it leaves; this one stops there, for nothing
// would be exchanged below. Every walk leaves its run with no pair of neighbours that
// ComesBefore would exchange: that holds for a run of one slot; the slot coming down only passes
// slots it comes before, and then cannot be exchanged back with them; it stops above a slot
// that it does not come before; and every other pair of neighbours is as it was. So once a
// walk leaves a pair, every pair below it is one already left.
void TimePass(StoreState& s, SlotOrder& order, const std::array<TimeKey, EventTableSlots + 1>& keys,
              int limit, int g) {
  for (int i = 1; i < limit - g; ++i) {
    for (int j = i; j >= 1; j -= g) {
      uint16_t lower = order[j];
      uint16_t upper = order[j + g];
      if (s.Slot(lower).date.view() != s.Slot(upper).date.view()) break;
      if (!ComesBefore(keys[upper], keys[lower])) break;
      order[j] = upper;
      order[j + g] = lower;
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
  int limit = s.SortLimit;
  std::array<DateKey, EventTableSlots + 1> keys;
  for (int slot = 1; slot < limit; ++slot)
    keys[slot] = DateKeyOf(s.Slot(slot).date.view(), m.dates().dateOrder);
  SlotOrder order = SlotsInPlace(limit);
  for (int g = FirstGap(limit); g > 0; g /= 2) DatePass(order, keys, limit, g);
  PutInOrder(s, order, limit);
}

void SortByTime(Morvel& m) {
  StoreState& s = m.store();
  LimitSortLimit(s);
  int limit = s.SortLimit;
  std::array<TimeKey, EventTableSlots + 1> keys;
  for (int slot = 1; slot < limit; ++slot) keys[slot] = TimeKeyOf(s.Slot(slot).text.view());
  SlotOrder order = SlotsInPlace(limit);
  for (int g = FirstGap(limit); g > 0; g /= 2) TimePass(s, order, keys, limit, g);
  PutInOrder(s, order, limit);
}

}  // namespace morvel
