/*
 * Checks the calendar export by running the built command on event files. An IcsRun takes the
 * files with Put, Export runs the command over them, and ImportText with Get shows what a calendar
 * becomes when read back. Tests that need another program or an environment variable around the
 * command build a shell line for RunCommand instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ics_run.h"
#include "support/run_command.h"

namespace {

using ics_test::IcsRun;
using ics_test::Records;

bool Says(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Works on its own copy and keeps duplicates, so a lost twin still shows when two lists are
// compared.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The calendar without its DTSTAMP lines, which follow the clock.
std::string WithoutStamps(std::string text) {
  for (size_t at = text.find("DTSTAMP:"); at != std::string::npos; at = text.find("DTSTAMP:")) {
    // The two added characters are the line's own CR and LF: for "DTSTAMP:X" at 10 the break is at
    // 19, and 19 + 2 - 10 erases eleven characters. The line is gone afterwards, so searching
    // again from the start finds the next one.
    text.erase(at, text.find("\r\n", at) + 2 - at);
  }
  return text;
}

// MORVEL's records through a calendar into an empty file are the same records, whatever their
// times, characters, separators and twins.
TEST(IcsExport, RoundTripGivesTheSameRecords) {
  struct Case {
    std::string records;
    std::vector<std::string> arguments;
    const char* intent;
  };
  const Case cases[] = {
      {"01/05/2027\r\nTue Pay rent\r\n"
       "01/05/2027\r\nTue 9:30 AM Dentist\r\n"
       "01/05/2027\r\nTue 12:30 PM Lunch\r\n"
       "01/05/2027\r\nTue 9:30 PM Dinner\r\n"
       "01/05/2027\r\nTue 21:30 Dinner\r\n"
       "01/06/2027\r\nWed 10:00\r\n"
       "01/06/2027\r\nWed a space at the end \r\n"
       "01/06/2027\r\nWed  and one in front\r\n"
       "01/06/2027\r\nWed 11:00 after a time \r\n"
       "01/06/2027\r\nWed   \r\n",
       {},
       "times in both clocks, at the start of the text or the whole text; spaces at the ends"},
      {"01/07/2027\r\nThu M\x81ller, \x9C"
       "5; a\\b \x01\r\n"
       "01/07/2027\r\nThu twin\r\n"
       "01/07/2027\r\nThu twin\r\n"
       "03-14-2027\r\nSun Anna\r\n",
       {},
       "the code page's letters and pictures, escaped signs, twins and other separators"},
      {"05/01/2027\r\nTue 14:00 Day first\r\n"
       "31.12.2027\r\nFri New Year's Eve\r\n",
       {"-u"},
       "day-first dates"},
  };
  for (const Case& c : cases) {
    IcsRun from;
    from.Put("COMEVENT", "14 \r\n" + c.records);
    auto exported = from.Export(c.arguments);
    ASSERT_EQ(exported.status, 0) << c.intent << "\n" << exported.err;
    // A second run, so the records can come only from the calendar and not from the file exported.
    IcsRun to;
    // Both directions get the same arguments; with -u, 05/01/2027 is 5 January on the way out and
    // must be written day first again on the way in.
    auto imported = to.ImportText(exported.out, c.arguments);
    ASSERT_EQ(imported.status, 0) << c.intent << "\n" << imported.err;
    EXPECT_EQ(Sorted(Records(to.Get("COMEVENT"))), Sorted(Records(from.Get("COMEVENT")))) << c.intent << "\n"
                                                                                          << exported.out;
  }
}

TEST(IcsExport, SameFileSameCalendar) {
  IcsRun run;
  run.Put("COMEVENT", "14 \r\n01/05/2027\r\nTue a\r\n01/05/2027\r\nTue a\r\n01/06/2027\r\nWed 8:00 b\r\n");
  auto first = run.Export();
  auto second = run.Export();
  ASSERT_EQ(first.status, 0) << first.err;
  // Whole texts are compared, so the twins' UIDs and the order of the events must repeat as well.
  EXPECT_EQ(WithoutStamps(first.out), WithoutStamps(second.out));
}

// DTSTAMP is the moment of the export by the host's clock, in UTC, whatever day DOS is told.
TEST(IcsExport, StampIsTheMomentOfTheExport) {
  if (testing_support::RunCommand("command -v faketime >/dev/null 2>&1").status != 0) {
    GTEST_SKIP() << "faketime is not installed (the set-up's test packages bring it)";
  }
  IcsRun run;
  run.Put("COMEVENT", "14 \r\n01/05/2027\r\nTue a\r\n");
  // The host's clock and the --date given to DOS are years apart, so the stamp shows which one was
  // used. 07:34 in Berlin is 06:34 UTC in January.
  auto outcome = testing_support::RunCommand("TZ=Europe/Berlin faketime '2027-01-03 07:34:00' " +
                                             commands_test::MorvelBinary() + " --drive-c '" +
                                             run.drive.path().string() + "' --date 1993-03-15 --export-ics");
  EXPECT_EQ(outcome.status, 0);
  // The seconds are left out, since the clock runs on while the command starts.
  EXPECT_TRUE(Says(outcome.output, "DTSTAMP:20270103T0634")) << outcome.output;
}

// The files MORVEL's arguments name, in their order, make one calendar.
TEST(IcsExport, SeveralFiles) {
  IcsRun run;
  run.Put("HOME.EVE", "14 \r\n01/05/2027\r\nTue at home\r\n");
  run.Put("WORK.EVE", "14 \r\n01/06/2027\r\nWed at work\r\n");
  auto outcome = run.Export({"home.eve", "work.eve"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  size_t home = outcome.out.find("SUMMARY:at home");
  size_t work = outcome.out.find("SUMMARY:at work");
  // Both must be found before they are compared: npos is the largest value, so a missing second
  // event would pass the order check.
  EXPECT_NE(home, std::string::npos);
  EXPECT_NE(work, std::string::npos);
  EXPECT_LT(home, work);
  // Starting at 1 steps over the calendar's own first line.
  EXPECT_EQ(outcome.out.find("BEGIN:VCALENDAR", 1), std::string::npos) << "one calendar";
}

// A deleted record is no event; a record whose date is none is left out and named.
TEST(IcsExport, RecordsWithoutADate) {
  IcsRun run;
  // An empty date line marks the deleted record. It still counts, which makes the odd one record
  // 2.
  run.Put("COMEVENT", "14 \r\n\r\nMon deleted\r\n13/45/2027\r\nMon odd\r\n01/05/2027\r\nTue kept\r\n");
  auto outcome = run.Export();
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_FALSE(Says(outcome.out, "deleted"));
  EXPECT_FALSE(Says(outcome.out, "odd"));
  EXPECT_TRUE(Says(outcome.out, "SUMMARY:kept"));
  EXPECT_TRUE(Says(outcome.err, "record 2 left out, its date 13/45/2027 is none")) << outcome.err;
}

// A protected file is read with its password, its texts unscrambled.
TEST(IcsExport, ProtectedFile) {
  IcsRun run;
  std::string header = "14 ";
  // The password and the text are stored with each byte shifted left by one: 'p', 0x70, becomes
  // 0xE0. ASCII stays below 0x80, so no bit is lost.
  for (char c : std::string("pw")) header += char(uint8_t(c) << 1);
  std::string text;
  for (char c : std::string("hidden")) text += char(uint8_t(c) << 1);
  run.Put("COMEVENT", header + "\r\n01/05/2027\r\nTue " + text + "\r\n");
  ics_test::CommandSetup setup;
  setup.hasTerminal = true;
  // The password is typed only once the prompt has appeared on standard error; \r is what the
  // Enter key sends.
  setup.typeAfter = "Please enter the password: ";
  setup.typed = "pw\r";
  auto outcome = run.Export({}, setup);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(Says(outcome.out, "SUMMARY:hidden\r\n")) << outcome.out;
}

TEST(IcsExport, MissingFile) {
  IcsRun run;
  auto outcome = run.Export({"none.eve"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(Says(outcome.err, "Morvel file NONE.EVE does not exist.")) << outcome.err;
  // Standard output stays empty, so a redirected export does not hold half a calendar.
  EXPECT_EQ(outcome.out, "");
}

// libical (and the ICU it brings) is loaded by a calendar command alone: every other start of
// morvel goes without it.
TEST(IcsExport, LibicalLoadedOnlyByTheCalendarCommands) {
  IcsRun run;
  std::string morvel = commands_test::MorvelBinary() + " --drive-c '" + run.drive.path().string() + "' ";
  // LD_DEBUG=libs makes the loader list its library searches on standard error. The redirections'
  // order matters: standard error goes to the caught output first, then standard output is
  // dropped.
  auto version = testing_support::RunCommand("LD_DEBUG=libs " + morvel + "--version 2>&1 >/dev/null");
  EXPECT_EQ(version.output.find("libical"), std::string::npos) << version.output;
  run.Put("COMEVENT", "14 \r\n");
  auto exported = testing_support::RunCommand("LD_DEBUG=libs " + morvel + "--export-ics 2>&1 >/dev/null");
  // This also proves that the search can see libical, without which the check on --version would
  // mean nothing.
  EXPECT_NE(exported.output.find("libical"), std::string::npos) << "the export loads it";
}

}  // namespace
