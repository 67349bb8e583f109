#include "host/options.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace host {

namespace {
using machine::Adapter;

const std::map<std::string, Adapter>& AdapterNames() {
  static const std::map<std::string, Adapter> names{
      {"mda", Adapter::Mda},   {"cga", Adapter::Cga},   {"ega", Adapter::Ega},
      {"ega-mono", Adapter::EgaMono}, {"mcga", Adapter::Mcga}, {"vga", Adapter::Vga},
  };
  return names;
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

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
}  // namespace

std::string DefaultDriveC() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/morvel/c";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/morvel/c";
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  Options& o = result.options;
  bool rowsGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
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
    auto takeValue = [&]() -> std::optional<std::string> {
      if (value) return value;
      if (i + 1 < args.size()) return args[++i];
      result.error = name + " needs a value";
      return {};
    };
    if (name == "--help") {
      o.help = true;
    } else if (name == "--version") {
      o.version = true;
    } else if (name == "--screen") {
      o.screen = true;
    } else if (name == "--attrs") {
      o.attrs = true;
    } else if (name == "--drive-c") {
      auto v = takeValue();
      if (!v) return result;
      o.driveC = *v;
    } else if (name == "--date") {
      auto v = takeValue();
      if (!v) return result;
      o.date = ParseDate(*v);
      if (!o.date) {
        result.error = "--date needs a date YYYY-MM-DD between 1980-01-01 and 2099-12-31, not " + *v;
        return result;
      }
    } else if (name == "--adapter") {
      auto v = takeValue();
      if (!v) return result;
      auto it = AdapterNames().find(*v);
      if (it == AdapterNames().end()) {
        result.error = "--adapter is one of mda, cga, ega, ega-mono, mcga, vga, not " + *v;
        return result;
      }
      o.machine.adapter = it->second;
    } else if (name == "--rows") {
      auto v = takeValue();
      if (!v) return result;
      if (*v != "25" && *v != "43" && *v != "50") {
        result.error = "--rows is 25, 43 or 50, not " + *v;
        return result;
      }
      o.machine.rows = uint8_t(std::stoi(*v));
      rowsGiven = true;
    } else if (name == "--keys") {
      auto v = takeValue();
      if (!v) return result;
      o.keys = *v;
    } else if (name == "--keys-file") {
      auto v = takeValue();
      if (!v) return result;
      std::string script;
      if (!ReadWholeFile(*v, script)) {
        result.error = "cannot read the key script " + *v;
        return result;
      }
      o.keys = script;
    } else if (name == "--substitute") {
      auto v = takeValue();
      if (!v) return result;
      if (v->find('=') == std::string::npos) {
        result.error = "--substitute needs KEY=CHORD, such as CTRL-]='+CTRL +LSHIFT -LSHIFT -CTRL'";
        return result;
      }
      o.substitute = *v;
    } else if (name == "--printer") {
      auto v = takeValue();
      if (!v) return result;
      if (*v == "|") {
        result.error = "--printer needs a command after the bar, such as '|lp'";
        return result;
      }
      o.printer = *v;
    } else {
      result.error = "unknown option " + name;
      return result;
    }
  }
  using machine::Adapter;
  Adapter a = o.machine.adapter;
  bool rowsFit = o.machine.rows == 25 || (o.machine.rows == 43 && (a == Adapter::Ega || a == Adapter::EgaMono || a == Adapter::Vga)) ||
                 (o.machine.rows == 50 && a == Adapter::Vga);
  if (rowsGiven && !rowsFit) {
    result.error = "this adapter cannot show " + std::to_string(o.machine.rows) +
                   " rows (43: EGA or VGA, 50: VGA only)";
  }
  return result;
}

std::string UsageText(const std::string& program) {
  return "Usage: " + program + " [host options] [program arguments]\n"
         "\n"
         "Host options (taken out before the DOS command line is built):\n"
         "  --drive-c DIR        host folder for drive C: (default $XDG_DATA_HOME/morvel/c,\n"
         "                       else ~/.local/share/morvel/c; created when missing)\n"
         "  --date YYYY-MM-DD    the date DOS reports (default: today's local date)\n"
         "  --adapter KIND       mda, cga, ega, ega-mono, mcga or vga (default vga)\n"
         "  --rows N             25, 43 (EGA, VGA) or 50 (VGA) text rows (default 25)\n"
         "  --keys SCRIPT        run headless on this key script, in virtual time\n"
         "  --keys-file FILE     the same, with the script read from FILE\n"
         "  --screen             headless: print the screen at the end and at every SNAP\n"
         "  --attrs              with --screen: also print the attribute bytes\n"
         "  --substitute KEY=CHORD\n"
         "                       the terminal key that stands for a chord of modifier presses\n"
         "                       (default CTRL-]='+CTRL +LSHIFT -LSHIFT -CTRL')\n"
         "  --printer FILE       what is printed on LPT1 is appended to FILE (default lpt1.txt\n"
         "                       in the folder that holds drive C:'s folder)\n"
         "  --printer '|COMMAND' each printout goes to COMMAND's standard input, such as '|lp';\n"
         "                       COMMAND is your own command line, run by /bin/sh -c\n"
         "  --help, --version\n"
         "\n"
         "Key script: whitespace-separated tokens. \"text\" types its characters (\\\" and \\\\);\n"
         "ESC ENTER TAB BKSP SPACE UP DOWN LEFT RIGHT PGUP PGDN HOME END INS DEL F1..F12\n"
         "SHIFT-TAB; ALT-x and CTRL-x for a letter or digit; +CTRL -CTRL +ALT -ALT +LSHIFT\n"
         "-LSHIFT +RSHIFT -RSHIFT press or release a modifier alone; TICKS:n lets n timer\n"
         "ticks pass; SNAP prints the screen. Names are case-insensitive.\n"
         "\n"
         "Exit status: the program's exit code; 3 when the key script ran out; 2 for a usage error.\n";
}

}  // namespace host
