// The host options: one table that the parser and --help both read. Every option of the table
// must parse, set what it names and appear in --help; bad values are usage errors.
#include "host/guest/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "host/session.h"
#include "platform/dos/dos_fixture.h"

namespace host {
namespace {

struct OptionCase {
  std::string name;
  std::string value;                         // empty for an option that takes none
  std::function<bool(const Options&)> took;  // the option's effect is there
};

// One case for every option of the table; a new option needs one here.
std::vector<OptionCase> EveryOption(const std::string& keysFile) {
  using machine::Adapter;
  return {
      {"--drive-c", "/tmp/c", [](const Options& o) { return o.driveC == "/tmp/c"; }},
      {"--date", "1996-02-29",
       [](const Options& o) {
         return o.date && o.date->year == 1996 && o.date->month == 2 && o.date->day == 29;
       }},
      {"--adapter", "ega-mono", [](const Options& o) { return o.machine.adapter == Adapter::EgaMono; }},
      {"--rows", "43", [](const Options& o) { return o.machine.rows == 43; }},
      {"--keys", "ESC", [](const Options& o) { return o.keys == "ESC"; }},
      {"--keys-file", keysFile, [](const Options& o) { return o.keys == "F1 ESC\n"; }},
      {"--screen", "", [](const Options& o) { return o.screen; }},
      {"--attrs", "", [](const Options& o) { return o.attrs; }},
      {"--substitute", "CTRL-]=+ALT -ALT",
       [](const Options& o) { return o.substitute == "CTRL-]=+ALT -ALT"; }},
      {"--printer", "|lp -d office", [](const Options& o) { return o.printer == "|lp -d office"; }},
      {"--ems", "1024", [](const Options& o) { return o.machine.emsKb == 1024; }},
      {"--xms", "65535", [](const Options& o) { return o.machine.xmsKb == 65535; }},
      {"--over-shell", "", [](const Options& o) { return o.overShell; }},
      {"--shell-command", "zsh -f", [](const Options& o) { return o.shellCommand == "zsh -f"; }},
      {"--list", "",
       [](const Options& o) { return o.command && o.command->word == "/LIST" && !o.command->input; }},
      {"--export-ics", "",
       [](const Options& o) { return o.command && o.command->word == "/EXPORT" && !o.command->input; }},
      {"--import-ics", "cal.ics",
       [](const Options& o) {
         return o.command && o.command->word == "/IMPORT" && o.command->input == "cal.ics";
       }},
      {"--years", "5", [](const Options& o) { return o.importYears == "5"; }},
      {"--notify", "",
       [](const Options& o) { return o.command && o.command->word == "/NOTIFY" && o.command->toDesktop; }},
      {"--pop-up-at", "9:05",
       [](const Options& o) {
         return o.popUpAt == std::vector<TimeOfDay>{{9, 5}};
       }},
      {"--help", "", [](const Options& o) { return o.help; }},
      {"--version", "", [](const Options& o) { return o.version; }},
  };
}

TEST(Options, EveryOptionOfTheTableParsesInBothFormsAndIsInTheHelp) {
  dos_test::TempFolder dir;
  const std::string keysFile = (dir.path() / "keys.txt").string();
  dos_test::WriteHostFile(keysFile, "F1 ESC\n");
  const std::vector<OptionCase> cases = EveryOption(keysFile);
  const std::string help = HelpText({"morvel", "", {}});

  std::set<std::string> tested;
  for (const OptionCase& c : cases) tested.insert(c.name);
  for (const HostOption& option : HostOptions()) {
    EXPECT_TRUE(tested.count(std::string(option.name))) << option.name << " has no case here";
    std::string head =
        "\n  " + std::string(option.name) + (option.value.empty() ? "" : " " + std::string(option.value));
    EXPECT_NE(help.find(head), std::string::npos) << option.name << " is not in --help";
  }
  ASSERT_EQ(cases.size(), HostOptions().size()) << "a case names an option the table does not have";

  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<std::string>> forms = {{c.name, "EVENTS"}};
    if (!c.value.empty()) forms = {{c.name, c.value, "EVENTS"}, {c.name + "=" + c.value, "EVENTS"}};
    for (const std::vector<std::string>& args : forms) {
      ParseResult r = ParseOptions(args);
      ASSERT_EQ(r.error, "") << args[0];
      EXPECT_TRUE(c.took(r.options)) << args[0];
      EXPECT_EQ(r.options.programArgs, std::vector<std::string>{"EVENTS"}) << args[0];
    }
  }
}

TEST(Options, ProgramArgumentsKeepTheirOrderAroundHostOptions) {
  ParseResult r = ParseOptions({"-u", "--screen", "events", "--date", "1993-03-15", "-0"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.programArgs, (std::vector<std::string>{"-u", "events", "-0"}));
}

// -h as the whole command line is the help, as Linux users expect; beside anything else it is
// the program's own argument, as at the PC's prompt.
TEST(Options, DashHAloneIsTheHelp) {
  struct {
    const char* intent;
    std::vector<std::string> args;
    bool help;
    std::vector<std::string> programArgs;
  } cases[] = {
      {"alone", {"-h"}, true, {}},
      {"after a file", {"EVENTS", "-h"}, false, {"EVENTS", "-h"}},
      {"before a file", {"-h", "EVENTS"}, false, {"-h", "EVENTS"}},
      {"beside a host option", {"--date", "1994-03-15", "-h"}, false, {"-h"}},
      {"in upper case", {"-H"}, false, {"-H"}},
  };
  for (const auto& c : cases) {
    ParseResult r = ParseOptions(c.args);
    EXPECT_EQ(r.error, "") << c.intent;
    EXPECT_EQ(r.options.help, c.help) << c.intent;
    EXPECT_EQ(r.options.programArgs, c.programArgs) << c.intent;
  }
}

TEST(Options, BadOptionsAreUsageErrorsThatSayWhat) {
  struct {
    const char* intent;
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {"an option the table does not have", {"--colour"}, "unknown option --colour"},
      {"an option's value missing at the end", {"--date"}, "--date needs a value"},
      {"a switch given a value", {"--screen=yes"}, "--screen takes no value"},
      {"a day that February 1995 does not have",
       {"--date", "1995-02-29"},
       "--date needs a date YYYY-MM-DD between 1980-01-01 and 2099-12-31, not 1995-02-29"},
      {"a date before DOS's first",
       {"--date=1979-12-31"},
       "--date needs a date YYYY-MM-DD between 1980-01-01 and 2099-12-31, not 1979-12-31"},
      {"an adapter that does not exist",
       {"--adapter", "hercules"},
       "--adapter is one of mda, cga, ega, ega-mono, mcga, vga, not hercules"},
      {"a row count no adapter has", {"--rows", "30"}, "--rows is 25, 43 or 50, not 30"},
      {"43 rows on a CGA, whatever the order of the options",
       {"--rows", "43", "--adapter", "cga"},
       "this adapter cannot show 43 rows (43: EGA or VGA, 50: VGA only)"},
      {"50 rows on an EGA",
       {"--adapter=ega", "--rows=50"},
       "this adapter cannot show 50 rows (43: EGA or VGA, 50: VGA only)"},
      {"a key script file that is not there",
       {"--keys-file", "/nonexistent/keys"},
       "cannot read the key script /nonexistent/keys"},
      {"a substitute without its chord",
       {"--substitute", "CTRL-]"},
       "--substitute needs KEY=CHORD, such as CTRL-]='+CTRL +LSHIFT -LSHIFT -CTRL'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseOptions(c.args).error, c.error) << c.intent;
  }
}

TEST(Options, PopUpAtTakesTimesOfDayAndMayBeGivenAgain) {
  const std::string error = "--pop-up-at needs a time of day HH:MM from 00:00 to 23:59, not ";
  struct {
    const char* intent;
    std::vector<std::string> args;
    std::string error;  // empty: parses
    std::vector<TimeOfDay> times;
  } cases[] = {
      {"the first minute of the day", {"--pop-up-at", "00:00"}, "", {{0, 0}}},
      {"the last", {"--pop-up-at=23:59"}, "", {{23, 59}}},
      {"twice, in the order given", {"--pop-up-at", "17:00", "--pop-up-at", "08:30"}, "", {{17, 0}, {8, 30}}},
      {"the same time twice is one", {"--pop-up-at", "8:30", "--pop-up-at", "08:30"}, "", {{8, 30}}},
      {"no such hour", {"--pop-up-at", "24:00"}, error + "24:00", {}},
      {"no such minute", {"--pop-up-at", "12:60"}, error + "12:60", {}},
      {"no colon", {"--pop-up-at", "1230"}, error + "1230", {}},
      {"one digit of minutes", {"--pop-up-at", "12:3"}, error + "12:3", {}},
      {"seconds", {"--pop-up-at", "12:30:00"}, error + "12:30:00", {}},
      {"a sign", {"--pop-up-at", "+1:30"}, error + "+1:30", {}},
      {"empty", {"--pop-up-at="}, error, {}},
  };
  for (const auto& c : cases) {
    ParseResult r = ParseOptions(c.args);
    EXPECT_EQ(r.error, c.error) << c.intent;
    if (c.error.empty()) {
      EXPECT_EQ(r.options.popUpAt, c.times) << c.intent;
    }
  }
}

TEST(Options, MemorySizes) {
  const std::string emsError =
      "--ems is a size in KB, a multiple of 16 up to 32768 (0: no expanded memory), not ";
  const std::string xmsError = "--xms is a size in KB up to 65535 (0: no extended memory), not ";
  struct {
    const char* intent;
    std::vector<std::string> args;
    std::string error;  // empty: parses
    uint16_t emsKb = 0;
    uint16_t xmsKb = 0;
  } cases[] = {
      {"neither given: no expanded or extended memory", {}, ""},
      {"0 is none", {"--ems", "0", "--xms=0"}, ""},
      {"one page of EMS", {"--ems=16"}, "", 16},
      {"the most EMS 4.0 addresses", {"--ems=32768"}, "", 32768},
      {"a size that is no whole number of pages", {"--ems", "100"}, emsError + "100"},
      {"more than 32 MB of EMS", {"--ems", "32784"}, emsError + "32784"},
      {"a size with a unit", {"--ems", "64K"}, emsError + "64K"},
      {"a negative size", {"--xms", "-1"}, xmsError + "-1"},
      {"an empty size", {"--xms="}, xmsError},
      {"one KB of XMS", {"--xms", "1"}, "", 0, 1},
      {"past a 16-bit count of KB", {"--xms", "65536"}, xmsError + "65536"},
      {"a number too long for any counter",
       {"--xms", "99999999999999999999"},
       xmsError + "99999999999999999999"},
      {"both", {"--ems", "256", "--xms", "1024"}, "", 256, 1024},
  };
  for (const auto& c : cases) {
    ParseResult r = ParseOptions(c.args);
    EXPECT_EQ(r.error, c.error) << c.intent;
    if (!c.error.empty()) continue;
    EXPECT_EQ(r.options.machine.emsKb, c.emsKb) << c.intent;
    EXPECT_EQ(r.options.machine.xmsKb, c.xmsKb) << c.intent;
  }
}

TEST(Options, HelpListsTheExitStatusesAndTheHostKey) {
  const std::string help = HelpText({"mrvkeys", "MRVKEYS takes no arguments of its own.\n", {}});
  for (const char* line :
       {"\n  0     the program ended normally", "\n  2     a usage error", "\n  3     the key script ran out",
        "\n  70    the simulated machine faulted", "\n  71    Ctrl-Alt-Del restarted the PC",
        "\n  131   Ctrl-\\ ended the session", "Ctrl-\\ ends the session at once",
        "Ctrl-] (the substitute key)\nfollowed by Ctrl-\\ within two seconds",
        "\nMRVKEYS takes no arguments of its own.\n"}) {
    EXPECT_NE(help.find(line), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace host
