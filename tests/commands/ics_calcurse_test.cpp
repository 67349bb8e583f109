// MORVEL's calendars against another calendar program's: calcurse's own export read by MORVEL,
// and MORVEL's export read by calcurse, list the same events.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ics_run.h"
#include "support/run_command.h"

namespace {

using ics_test::IcsRun;
using ics_test::Records;
using testing_support::RunCommand;

bool HaveCalcurse() {
  return RunCommand("command -v calcurse >/dev/null 2>&1").status == 0;
}

#define SKIP_WITHOUT_CALCURSE() \
  if (!HaveCalcurse()) GTEST_SKIP() << "calcurse is not installed (the set-up's test packages bring it)"

std::string Quoted(const std::string& s) {
  return "'" + s + "'";
}

// calcurse's own list of the days from `from` to `to` (mm/dd/yyyy), one "mm/dd/yyyy|HH:MM text"
// or "mm/dd/yyyy|text" for each item.
std::vector<std::string> CalcurseList(const std::string& dir, const std::string& from,
                                      const std::string& to) {
  std::string timed = "' %(start:%H:%M) %m\\n'";
  std::string allDay = "' %m\\n'";
  auto r = RunCommand("calcurse -D " + Quoted(dir) + " -Q --from " + from + " --to " + to + " --format-apt " +
                      timed + " --format-recur-apt " + timed + " --format-event " + allDay +
                      " --format-recur-event " + allDay + " 2>&1");
  std::vector<std::string> items;
  std::string day;
  size_t at = 0;
  while (at < r.output.size()) {
    size_t end = r.output.find('\n', at);
    if (end == std::string::npos) end = r.output.size();
    std::string line = r.output.substr(at, end - at);
    at = end + 1;
    if (line.size() == 9 && line[8] == ':') {  // "01/05/27:" heads a day
      day = line.substr(0, 6) + "20" + line.substr(6, 2);
    } else if (!line.empty() && line[0] == ' ') {
      items.push_back(day + "|" + line.substr(1));
    }
  }
  std::sort(items.begin(), items.end());
  return items;
}

// MORVEL's records the same way: the date line, and the text after its weekday.
std::vector<std::string> MorvelList(const std::string& file) {
  std::vector<std::string> items;
  for (const std::string& r : Records(file)) {
    size_t bar = r.find('|');
    items.push_back(r.substr(0, bar) + "|" + r.substr(bar + 5));
  }
  std::sort(items.begin(), items.end());
  return items;
}

// Appointments, a yearly birthday and a weekly series that calcurse keeps, in its own data file.
constexpr const char* CalcurseItems =
    "01/05/2027 @ 10:00 -> 01/05/2027 @ 11:30 |Dentist\n"
    "01/07/2027 @ 09:00 -> 01/07/2027 @ 09:30 {1W -> 02/25/2027} |Team meeting\n"
    "01/20/2027 [1] Pay rent\n"
    "03/14/2027 [1] {1Y} Anna's birthday\n";

TEST(IcsCalcurse, CalcurseExportReadByMorvel) {
  SKIP_WITHOUT_CALCURSE();
  dos_test::TempFolder calcurse;
  { std::ofstream(calcurse.path() / "apts") << CalcurseItems; }
  auto exported = RunCommand("calcurse -D " + Quoted(calcurse.path().string()) + " -xical");
  ASSERT_EQ(exported.status, 0) << exported.output;
  ASSERT_NE(exported.output.find("RRULE:FREQ=WEEKLY"), std::string::npos) << exported.output;
  IcsRun run;
  auto imported = run.ImportText(exported.output);
  ASSERT_EQ(imported.status, 0) << imported.err;
  // The open-ended birthday stands for two years from today, 01/03/2027.
  std::vector<std::string> expected = CalcurseList(calcurse.path().string(), "01/03/2027", "01/02/2029");
  EXPECT_EQ(expected.size(), 12u) << "the dentist, eight meetings, the rent and two birthdays";
  EXPECT_EQ(MorvelList(run.Get("COMEVENT")), expected);
}

TEST(IcsCalcurse, MorvelExportReadByCalcurse) {
  SKIP_WITHOUT_CALCURSE();
  IcsRun run;
  run.Put("COMEVENT",
          "14 \r\n"
          "01/05/2027\r\nTue Pay rent\r\n"
          "01/05/2027\r\nTue 08:15 Train\r\n"
          "01/06/2027\r\nWed 9:30 PM Dinner\r\n"
          "01/06/2027\r\nWed M\x81ller's party\r\n"
          "02/28/2027\r\nSun 23:45 Late\r\n");
  auto exported = run.Export();
  ASSERT_EQ(exported.status, 0) << exported.err;
  dos_test::TempFolder calcurse;
  std::string ics = (calcurse.path() / "morvel.ics").string();
  { std::ofstream(ics, std::ios::binary) << exported.out; }
  auto imported =
      RunCommand("calcurse -D " + Quoted(calcurse.path().string()) + " -i " + Quoted(ics) + " 2>&1");
  ASSERT_EQ(imported.status, 0) << imported.output;
  std::vector<std::string> listed = CalcurseList(calcurse.path().string(), "01/01/2027", "12/31/2027");
  // 9:30 PM is the clock's 21:30 to any calendar.
  EXPECT_EQ(listed, (std::vector<std::string>{"01/05/2027|08:15 Train", "01/05/2027|Pay rent",
                                              "01/06/2027|21:30 Dinner", "01/06/2027|M\u00FCller's party",
                                              "02/28/2027|23:45 Late"}));
}

}  // namespace
