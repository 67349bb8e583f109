#include "host/guest/options.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/drivers/ems.h"
#include "platform/drivers/xms.h"

namespace host {

namespace {
using machine::Adapter;

const std::map<std::string, Adapter>& AdapterNames() {
  static const std::map<std::string, Adapter> names{
      {"mda", Adapter::Mda},          {"cga", Adapter::Cga},   {"ega", Adapter::Ega},
      {"ega-mono", Adapter::EgaMono}, {"mcga", Adapter::Mcga}, {"vga", Adapter::Vga},
  };
  return names;
}

bool IsLeap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::optional<Date> ParseDate(const std::string& text) {
  int y = 0, m = 0, d = 0;
  char dash1 = 0, dash2 = 0;
  std::istringstream in(text);
  if (text.size() != 10 || !(in >> y >> dash1 >> m >> dash2 >> d) || dash1 != '-' || dash2 != '-') return {};
  static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // DOS keeps dates from 1980 to 2099.
  if (y < 1980 || y > 2099 || m < 1 || m > 12 || d < 1) return {};
  if (d > Days[m - 1] + (m == 2 && IsLeap(y))) return {};
  return Date{uint16_t(y), uint8_t(m), uint8_t(d)};
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

bool RowsFit(uint8_t rows, Adapter a) {
  bool egaOrVga = a == Adapter::Ega || a == Adapter::EgaMono || a == Adapter::Vga;
  return rows == 25 || (rows == 43 && egaOrVga) || (rows == 50 && a == Adapter::Vga);
}

std::string SetDriveC(Options& o, const std::string& v) {
  o.driveC = v;
  return {};
}

std::string SetDate(Options& o, const std::string& v) {
  o.date = ParseDate(v);
  if (!o.date) return "--date needs a date YYYY-MM-DD between 1980-01-01 and 2099-12-31, not " + v;
  return {};
}

std::string SetAdapter(Options& o, const std::string& v) {
  auto it = AdapterNames().find(v);
  if (it == AdapterNames().end()) return "--adapter is one of mda, cga, ega, ega-mono, mcga, vga, not " + v;
  o.machine.adapter = it->second;
  return {};
}

std::string SetRows(Options& o, const std::string& v) {
  if (v != "25" && v != "43" && v != "50") return "--rows is 25, 43 or 50, not " + v;
  o.machine.rows = uint8_t(std::stoi(v));
  return {};
}

std::string SetKeys(Options& o, const std::string& v) {
  o.keys = v;
  return {};
}

std::string SetKeysFile(Options& o, const std::string& v) {
  std::string script;
  if (!ReadWholeFile(v, script)) return "cannot read the key script " + v;
  o.keys = script;
  return {};
}

// A switch: an option that takes no value and turns one flag on.
template <bool Options::*Flag>
std::string SetFlag(Options& o, const std::string&) {
  o.*Flag = true;
  return {};
}

std::string SetSubstitute(Options& o, const std::string& v) {
  if (v.find('=') == std::string::npos) {
    return "--substitute needs KEY=CHORD, such as CTRL-]='+CTRL +LSHIFT -LSHIFT -CTRL'";
  }
  o.substitute = v;
  return {};
}

std::string SetPrinter(Options& o, const std::string& v) {
  if (v == "|") return "--printer needs a command after the bar, such as '|lp'";
  o.printer = v;
  return {};
}

// A size in KB: decimal digits only, within the range.
std::optional<uint32_t> ParseKb(const std::string& text, uint32_t most) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return {};
  uint32_t kb = uint32_t(std::stoul(text));
  if (kb > most) return {};
  return kb;
}

std::string SetEms(Options& o, const std::string& v) {
  auto kb = ParseKb(v, drivers::EmsMaxKb);
  if (!kb || *kb % drivers::EmsPageKb != 0) {
    return "--ems is a size in KB, a multiple of 16 up to 32768 (0: no expanded memory), not " + v;
  }
  o.machine.emsKb = uint16_t(*kb);
  return {};
}

std::string SetXms(Options& o, const std::string& v) {
  auto kb = ParseKb(v, drivers::XmsMaxKb);
  if (!kb) return "--xms is a size in KB up to 65535 (0: no extended memory), not " + v;
  o.machine.xmsKb = uint16_t(*kb);
  return {};
}

std::string SetShellCommand(Options& o, const std::string& v) {
  if (v.empty()) return "--shell-command needs a command line, such as 'bash --norc'";
  o.shellCommand = v;
  return {};
}

// HH:MM (or H:MM), 00:00 to 23:59.
std::optional<TimeOfDay> ParseTimeOfDay(const std::string& text) {
  size_t colon = text.find(':');
  if (colon == std::string::npos || colon < 1 || colon > 2 || text.size() != colon + 3) return {};
  if (text.find_first_not_of("0123456789", 0) != colon ||
      text.find_first_not_of("0123456789", colon + 1) != std::string::npos)
    return {};
  int hour = std::stoi(text.substr(0, colon));
  int minute = std::stoi(text.substr(colon + 1));
  if (hour > 23 || minute > 59) return {};
  return TimeOfDay{uint8_t(hour), uint8_t(minute)};
}

std::string SetPopUpAt(Options& o, const std::string& v) {
  std::optional<TimeOfDay> at = ParseTimeOfDay(v);
  if (!at) return "--pop-up-at needs a time of day HH:MM from 00:00 to 23:59, not " + v;
  // The same time twice is one press a day.
  if (std::find(o.popUpAt.begin(), o.popUpAt.end(), *at) == o.popUpAt.end()) o.popUpAt.push_back(*at);
  return {};
}

std::string SetList(Options& o, const std::string&) {
  return SetCommand(o, "--list", "/LIST");
}

std::string SetExportIcs(Options& o, const std::string&) {
  return SetCommand(o, "--export-ics", "/EXPORT");
}

std::string SetNotify(Options& o, const std::string&) {
  if (std::string error = SetCommand(o, "--notify", "/NOTIFY"); !error.empty()) return error;
  o.command->toDesktop = true;
  return {};
}

std::string SetImportIcs(Options& o, const std::string& v) {
  if (std::string error = SetCommand(o, "--import-ics", "/IMPORT"); !error.empty()) return error;
  o.command->input = v;
  return {};
}

// MRVCMD's /IMPORT reads the same range (ics_command.h).
constexpr int MostYears = 100;

std::string SetYears(Options& o, const std::string& v) {
  bool number = !v.empty() && v.size() <= 3 && v.find_first_not_of("0123456789") == std::string::npos;
  if (!number || std::stoi(v) < 1 || std::stoi(v) > MostYears) {
    return "--years is a number of years from 1 to " + std::to_string(MostYears) + ", not " + v;
  }
  o.importYears = v;
  return {};
}

constexpr HostOption Table[] = {
    {"--drive-c", "DIR",
     "host folder for drive C: (default $XDG_DATA_HOME/morvel/c,\n"
     "else ~/.local/share/morvel/c; created when missing)",
     SetDriveC},
    {"--date", "YYYY-MM-DD", "the date DOS reports (default: today's local date)", SetDate},
    {"--adapter", "KIND", "mda, cga, ega, ega-mono, mcga or vga (default vga)", SetAdapter},
    {"--rows", "N", "25, 43 (EGA, VGA) or 50 (VGA) text rows (default 25)", SetRows},
    {"--keys", "SCRIPT", "run headless on this key script, in virtual time", SetKeys},
    {"--keys-file", "FILE", "the same, with the script read from FILE", SetKeysFile},
    {"--screen", "", "headless: print the screen at the end and at every SNAP", SetFlag<&Options::screen>},
    {"--attrs", "", "with --screen: also print the attribute bytes", SetFlag<&Options::attrs>},
    {"--substitute", "KEY=CHORD",
     "the terminal key that stands for a chord of modifier presses\n"
     "(default CTRL-]='+CTRL +LSHIFT -LSHIFT -CTRL')",
     SetSubstitute},
    {"--printer", "FILE",
     "what is printed on LPT1 is appended to FILE (default lpt1.txt\n"
     "in the folder that holds drive C:'s folder); --printer '|COMMAND'\n"
     "hands each printout to COMMAND's standard input instead, such\n"
     "as '|lp'; COMMAND is your own command line, run by /bin/sh -c",
     SetPrinter},
    {"--ems", "KB",
     "expanded memory (EMS 4.0, INT 67h, the device EMMXXXX0) of\n"
     "KB kilobytes, a multiple of 16 up to 32768; page frame E000h\n"
     "(default 0: none)",
     SetEms},
    {"--xms", "KB",
     "extended memory (XMS 2.0, INT 2Fh 4310h) of KB kilobytes, up\n"
     "to 65535 (default 0: none)",
     SetXms},
    {"--over-shell", "",
     "install MORVEL resident and run your own shell ($SHELL, else\n"
     "/bin/sh) in this terminal; the hot key pops MORVEL up over\n"
     "whatever runs there, and the shell's exit ends the session;\n"
     "Ctrl-\\ is the shell's there, Ctrl-] then Ctrl-\\ ends it at once",
     SetFlag<&Options::overShell>},
    {"--shell-command", "CMD", "with --over-shell: run CMD (by /bin/sh -c) instead of $SHELL",
     SetShellCommand},
    {"--pop-up-at", "HH:MM",
     "with --over-shell: at this time of day (local time) press the\n"
     "hot key for you, once a day, over whatever runs in the shell,\n"
     "unless MORVEL is up already; may be given more than once",
     SetPopUpAt},
    {"--list", "",
     "print the events the main screen lists (MORVEL's own arguments\n"
     "choose the file and the window) as lines of text, and end",
     SetList},
    {"--export-ics", "",
     "print the events of the event files MORVEL's own arguments\n"
     "name (FILE ..., default c:\\comevent; -u: day-first dates) as one\n"
     "iCalendar (RFC 5545) on standard output, and end",
     SetExportIcs},
    {"--import-ics", "ICSFILE",
     "add the events of the iCalendar file ICSFILE (-: standard input)\n"
     "to the event file MORVEL's own arguments name, made when missing\n"
     "(14 days notice, no password); all of them or, when the file\n"
     "cannot take them, none; a report of what was added, skipped and\n"
     "cut goes to standard output",
     SetImportIcs},
    {"--years", "N",
     "with --import-ics: a series without an end stands for its dates\n"
     "from today on for N years, 1 to 100 (default 2)",
     SetYears},
    {"--notify", "",
     "send today's and tomorrow's events of the event files MORVEL's\n"
     "own arguments name (FILE ..., default c:\\comevent) as one desktop\n"
     "notification on the session bus, or nothing when there are none,\n"
     "and end",
     SetNotify},
    {"--help", "", "show this text and end (so does -h as the whole command line)", SetFlag<&Options::help>},
    {"--version", "", "show the version and end", SetFlag<&Options::version>},
};

const HostOption* FindOption(std::string_view name) {
  for (const HostOption& option : Table) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

}  // namespace

std::string SetCommand(Options& o, std::string_view option, std::string_view word) {
  if (o.command && o.command->word != word)
    return std::string(option) + " cannot go with " + o.command->option;
  if (!o.command) o.command = CommandRun{std::string(option), std::string(word), {}, std::nullopt};
  return {};
}

std::span<const HostOption> HostOptions() {
  return Table;
}

std::string DefaultDriveC() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/morvel/c";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/morvel/c";
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  Options& o = result.options;
  // -h as the whole command line asks for the help, as a Linux user expects; anywhere else it is
  // the program's own argument (MORVEL's, at the PC's prompt as here).
  if (args == std::vector<std::string>{"-h"}) {
    o.help = true;
    return result;
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0) {
      o.programArgs.push_back(arg);
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    if (auto eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    const HostOption* option = FindOption(name);
    if (!option) {
      result.error = "unknown option " + name;
      return result;
    }
    if (option->value.empty() && value) {
      result.error = name + " takes no value";
      return result;
    }
    if (!option->value.empty() && !value) {
      if (i + 1 == args.size()) {
        result.error = name + " needs a value";
        return result;
      }
      value = args[++i];
    }
    result.error = option->apply(o, value.value_or(""));
    if (!result.error.empty()) return result;
  }
  // --years is for the import, wherever it stands among the options.
  if (o.importYears && o.command && o.command->word == "/IMPORT")
    o.command->words.push_back("/YEARS:" + *o.importYears);
  if (!RowsFit(o.machine.rows, o.machine.adapter)) {
    result.error =
        "this adapter cannot show " + std::to_string(o.machine.rows) + " rows (43: EGA or VGA, 50: VGA only)";
  }
  return result;
}

std::string HostOptionsHelp() {
  constexpr size_t HelpColumn = 23;
  const std::string indent(HelpColumn, ' ');
  std::string out;
  for (const HostOption& option : Table) {
    std::string head = "  " + std::string(option.name);
    if (!option.value.empty()) head += " " + std::string(option.value);
    out += head;
    // A long head has its help on the lines below it.
    if (head.size() + 1 > HelpColumn) {
      out += "\n" + indent;
    } else {
      out += std::string(HelpColumn - head.size(), ' ');
    }
    for (char c : option.help) out += c == '\n' ? "\n" + indent : std::string(1, c);
    out += "\n";
  }
  return out;
}

}  // namespace host
