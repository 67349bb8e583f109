// The dates a calendar's series becomes through MORVEL's generators are the dates the add
// dialog's generators write: one home for the series, whichever way an event comes in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datasegment/morvel.h"
#include "dates/dates.h"
#include "dates/repeat_events.h"
#include "platform/runtime/text_file.h"
#include "store/event_file.h"
#include "support/morvel_dos_fixture.h"

namespace morvel {
namespace {

using testing_support::MorvelOnDos;

// One series seen from both sides: `generate` and `kind` must name the same one, since Written
// uses the first, Given the second, and the tests compare their dates.
struct SeriesCase {
  const char* intent;
  void (*generate)(Morvel&);
  Series kind;
  const char* entered;
  // Dates gone through, not dates written: 4 months from 31 January are January to April, of which
  // only January and March have a 31st to write.
  int16_t count;
};

// The date lines a generator appends for `count` dates handled.
std::vector<std::string> Written(MorvelOnDos& pc, const SeriesCase& c, DateOrder order) {
  // Each call puts a file of its header alone, so the loop below finds only this generator's
  // records.
  pc.WriteFile("COMEVENT", "14 \r\n");
  pc.Run([&](Morvel& m) {
    StoreState& s = m.store();
    m.dates().dateOrder = order;
    RefreshToday(m);
    s.EventFile = "C:\\COMEVENT";
    CountEvents(m);
    s.DateBuffer = c.entered;
    s.TextBuffer = "x";
    m.visit().RepeatCount = c.count;
    c.generate(m);
    rt::TextFile(m, s.eventFileRec).Close();
  });
  std::string file = pc.ReadFile("COMEVENT");
  std::vector<std::string> dates;
  // A record is a date line and a text line. The header "14 " ends at 3, so the first date starts
  // at 5; the search from `end + 2` then passes over the text to the next date. This relies on
  // each line ending in CR LF.
  for (size_t at = file.find("\r\n") + 2; at < file.size();) {
    size_t end = file.find("\r\n", at);
    dates.push_back(file.substr(at, end - at));
    at = file.find("\r\n", end + 2) + 2;
  }
  return dates;
}

// The first `n` dates SeriesDates gives.
std::vector<std::string> Given(MorvelOnDos& pc, const SeriesCase& c, DateOrder order, size_t n) {
  std::vector<std::string> dates;
  pc.Run([&](Morvel& m) {
    m.dates().dateOrder = order;
    RefreshToday(m);
    m.store().DateBuffer = c.entered;
    SeriesDates(m, c.kind, [&](std::string_view date) {
      dates.emplace_back(date);
      // The date is stored before the size is tested, so `n` must be at least 1; with 2, the first
      // call returns true and the second false.
      return dates.size() < n;
    });
  });
  return dates;
}

TEST(IcsSeries, SeriesDatesAreTheGeneratorsDates) {
  const SeriesCase cases[] = {
      {"yearly from 29 February", AddYearly, Series::Yearly, "02/29/1992", 13},
      {"monthly on the 31st", AddMonthly, Series::Monthly, "01/31/1993", 14},
      {"monthly across the year end", AddMonthly, Series::Monthly, "12/15/1993", 3},
      {"weekly across the year end", AddWeekly, Series::Weekly, "12/25/1992", 10},
      {"bi-weekly across a 29-day February", AddBiweekly, Series::Biweekly, "02/20/1992", 6},
      {"the second Tuesday", AddSameWeekday, Series::SameWeekday, "03/09/1993", 12},
      {"a fifth Friday, months without one skipped", AddSameWeekday, Series::SameWeekday, "01/29/1993", 12},
  };
  MorvelOnDos pc;
  for (const SeriesCase& c : cases) {
    std::vector<std::string> written = Written(pc, c, DateOrder::MonthFirst);
    // Two empty lists would compare equal and prove nothing, and the size is also the `n` handed
    // to Given.
    ASSERT_FALSE(written.empty()) << c.intent;
    EXPECT_EQ(Given(pc, c, DateOrder::MonthFirst, written.size()), written) << c.intent;
  }
}

TEST(IcsSeries, DayFirstDates) {
  const SeriesCase c{"monthly on the 31st, day-first", AddMonthly, Series::Monthly, "31/01/1993", 4};
  MorvelOnDos pc;
  std::vector<std::string> written = Written(pc, c, DateOrder::DayFirst);
  EXPECT_EQ(written, (std::vector<std::string>{"31/01/1993", "31/03/1993"}));
  EXPECT_EQ(Given(pc, c, DateOrder::DayFirst, 2), written);
}

}  // namespace
}  // namespace morvel
