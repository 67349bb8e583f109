// The time to the first screen of a 100,000-event file: MORVEL's (the count, then the coming
// view's first page and its MORE prompt) in a terminal and headless, and calcurse's on the same
// events in the same terminal.
//   terminal: morvel in a pseudo-terminal of 80 x 25 read back through libvterm, from the start
//             until the terminal has shown every row of the headless run's screen;
//   headless: morvel --keys "" --screen, from the start until it has ended: an empty key script
//             ends the run at the first key wait, the MORE prompt (exit status 3, the script ran
//             out), and the screen is printed;
//   calcurse: calcurse -D on the same events (its apts file, one all-day item per event) in the
//             same pseudo-terminal, from the start until its first screen shows whole (its
//             panels, the day's first item, its key list). calcurse shows the machine's date, so
//             it runs under libfaketime at 1993-03-15 (as MORVEL runs with --date); both with
//             the time zone as given, and calcurse also with TZ=UTC, which spares it a look at
//             /etc/localtime for every item.
// MORVEL's two screens are checked to be the same text. The runs alternate, one of each in turn,
// and the medians and their ratios are printed (goal: terminal / headless 1.1 or less).
//
//   first_screen_bench [RUNS] [MORVEL_BINARY]      default 11 runs each of the build's morvel
//
// FAKETIME_LIB names libfaketime where it is not Debian's; without it or calcurse, MORVEL alone.
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pty_screen.h"

namespace {

using bench::Clock;
using bench::Screen;

constexpr int Events = 100000;
const char* const DefaultFaketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
constexpr int SpanDays = 417;  // from 01/01/1993, so the coming view lists thousands over pages
const char* const Today = "1993-03-15";
const char* const MorePrompt = "MORE....press ANY KEY....";

// The civil date of a day counted from 01/01/1993 (a Friday), as the event file stores it, and
// its weekday prefix.
std::string DateLine(int day, std::string& weekday) {
  static const char* const Names[7] = {"Fri", "Sat", "Sun", "Mon", "Tue", "Wed", "Thu"};
  weekday = Names[day % 7];
  int year = 1993, month = 1;
  auto daysIn = [](int y, int m) {
    static const int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && y % 4 == 0 ? 29 : Days[m - 1];
  };
  while (day >= daysIn(year, month)) {
    day -= daysIn(year, month);
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", month, day + 1, year);
  return text;
}

// MORVEL's event file, and the same events as calcurse's items (an all-day item is a date, its
// "[1]" and its text).
void WriteEventFiles(const std::filesystem::path& file, const std::filesystem::path& calcurse) {
  std::ofstream out(file, std::ios::binary);
  std::ofstream apts(calcurse / "apts", std::ios::binary);
  std::ofstream(calcurse / "todo", std::ios::binary);
  out << "14 \r\n";
  for (int i = 0; i < Events; ++i) {
    std::string weekday;
    std::string date = DateLine(int(int64_t(i) * SpanDays / Events), weekday);
    out << date << "\r\n" << weekday << " event number " << i << "\r\n";
    apts << date << " [1] event number " << i << "\n";
  }
}

// A screen's text as both sides give it: each row without its trailing blanks.
std::string Rows(const std::string& text) {
  std::istringstream in(text);
  std::string line, rows;
  for (int row = 0; row < bench::Rows && std::getline(in, line); ++row) {
    line.erase(line.find_last_not_of(' ') + 1);
    rows += line + '\n';
  }
  return rows;
}

struct Run {
  double ms;
  std::string screen;
};

// A program in a pseudo-terminal of 80 x 25 with the variables in env, until its screen has
// shown each text; the time from its start to the last of them, and that screen.
std::optional<Run> InTerminal(const std::vector<std::string>& command,
                              const std::vector<std::pair<std::string, std::string>>& env,
                              const std::vector<std::string>& texts, bool altScreen, int stop) {
  winsize size{};
  size.ws_row = bench::Rows;
  size.ws_col = bench::Columns;
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int master = -1;
  auto start = Clock::now();
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) return std::nullopt;
  if (child == 0) {
    setenv("TERM", "xterm-256color", 1);
    unsetenv("COLORTERM");
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::optional<Run> run;
  {
    Screen screen(master);
    if (altScreen) screen.EnableAltScreen();
    auto seen = screen.WaitForEach(texts);
    Clock::time_point last = start;
    bool all = true;
    for (const auto& t : seen) {
      all = all && t;
      if (t && *t > last) last = *t;
    }
    if (all) run = Run{bench::Ms(last - start), Rows(screen.Text())};
    if (!all)
      std::fprintf(stderr, "the terminal run of %s did not get through; last screen:\n%s", command[0].c_str(),
                   screen.Text().c_str());
  }
  kill(child, stop);
  waitpid(child, nullptr, 0);
  ::close(master);
  return run;
}

// Every row of the headless run's screen must have shown: the key list at the foot comes after
// the MORE prompt, and a loaded machine may hand it over in a later read.
std::optional<Run> MorvelInTerminal(const std::string& binary, const std::filesystem::path& drive,
                                    const std::string& headlessScreen) {
  std::vector<std::string> rows;
  std::istringstream in(headlessScreen);
  for (std::string row; std::getline(in, row);) {
    if (!row.empty()) rows.push_back(row);
  }
  return InTerminal({binary, "--drive-c", drive.string(), "--date", Today, "EVENTS.EVT"}, {}, rows, false,
                    SIGTERM);
}

// calcurse's first screen: its two panels, the day's first item (as a probe found it) and the
// key list at the foot.
struct Calcurse {
  std::string binary;
  std::string faketime;
  std::filesystem::path folder;
  std::vector<std::pair<std::string, std::string>> Env(bool utc) const {
    std::vector<std::pair<std::string, std::string>> env = {
        {"LD_PRELOAD", faketime}, {"FAKETIME", std::string("@") + Today + " 12:00:00"}};
    if (utc) env.emplace_back("TZ", "UTC");
    return env;
  }
  std::optional<Run> FirstScreen(bool utc, const std::string& firstItem) const {
    std::vector<std::string> texts = {"Appointments", "Calendar", "March 15, 1993", "Quit"};
    if (!firstItem.empty()) texts.push_back(firstItem);
    // Killed, not asked to end: calcurse would save its items on the way out.
    return InTerminal({binary, "-D", folder.string()}, Env(utc), texts, true, SIGKILL);
  }
};

// A program's path by the search path, or "".
std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::filesystem::path candidate = std::filesystem::path(dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

std::optional<Run> Headless(const std::string& binary, const std::filesystem::path& drive) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  auto start = Clock::now();
  pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    execl(binary.c_str(), binary.c_str(), "--drive-c", drive.c_str(), "--date", Today, "--keys", "",
          "--screen", "EVENTS.EVT", nullptr);
    _exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
  ::close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  auto end = Clock::now();
  constexpr int ScriptRanOut = 3;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != ScriptRanOut) return std::nullopt;
  return Run{bench::Ms(end - start), Rows(text)};
}

}  // namespace

// The day's first item on calcurse's screen: the first "event number" after the day's heading.
std::string FirstItem(const std::string& screen) {
  size_t day = screen.find("March 15, 1993");
  size_t item = day == std::string::npos ? std::string::npos : screen.find("event number", day);
  if (item == std::string::npos) return "";
  size_t end = screen.find_first_not_of("0123456789", item + std::string("event number ").size());
  return screen.substr(item, end - item);
}

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 11;
  std::string binary = argc > 2 ? argv[2] : MORVEL_BINARY_DIR "/morvel";
  if (runs < 1) {
    std::fprintf(stderr, "usage: first_screen_bench [RUNS] [MORVEL_BINARY]\n");
    return 2;
  }
  auto drive = std::filesystem::temp_directory_path() / ("morvel-first-" + std::to_string(::getpid()));
  Calcurse calcurse{OnPath("calcurse"),
                    std::getenv("FAKETIME_LIB") ? std::getenv("FAKETIME_LIB") : DefaultFaketime,
                    drive.string() + "-calcurse"};
  std::filesystem::create_directories(drive);
  std::filesystem::create_directories(calcurse.folder);
  WriteEventFiles(drive / "EVENTS.EVT", calcurse.folder);

  // The first page's last event, from a headless run: what the terminal must show too.
  std::optional<Run> probe = Headless(binary, drive);
  std::string lastEvent;
  if (probe) {
    size_t prompt = probe->screen.find(MorePrompt);
    size_t end =
        prompt == std::string::npos ? std::string::npos : probe->screen.rfind("event number", prompt);
    if (end != std::string::npos) {
      size_t from = probe->screen.rfind('\n', end) + 1;
      lastEvent = probe->screen.substr(from, probe->screen.find('\n', from) - from);
    }
  }
  int status = 0;
  std::vector<double> terminal, headless, local, utc;
  if (lastEvent.empty()) {
    std::fprintf(stderr, "the headless run shows no first page of events:\n%s",
                 probe ? probe->screen.c_str() : "(it failed)\n");
    status = 1;
  }
  // calcurse's first item, from a first run of its own (which also writes its settings).
  std::string firstItem;
  if (calcurse.binary.empty() || ::access(calcurse.faketime.c_str(), R_OK) != 0) {
    std::fprintf(stderr, "calcurse or libfaketime (%s) is missing: MORVEL alone\n",
                 calcurse.faketime.c_str());
  } else if (std::optional<Run> first = calcurse.FirstScreen(false, ""); first) {
    firstItem = FirstItem(first->screen);
    if (firstItem.empty())
      std::fprintf(stderr, "calcurse shows no item of the day:\n%s", first->screen.c_str());
  }
  for (int i = 0; i < runs && status == 0; ++i) {
    std::optional<Run> t = MorvelInTerminal(binary, drive, probe->screen);
    std::optional<Run> h = Headless(binary, drive);
    if (!t || !h) {
      status = 1;
    } else if (t->screen != h->screen) {
      std::fprintf(stderr, "the two runs show different screens:\n%s\n%s", t->screen.c_str(),
                   h->screen.c_str());
      status = 1;
    } else {
      terminal.push_back(t->ms);
      headless.push_back(h->ms);
    }
    if (firstItem.empty() || status) continue;
    std::optional<Run> c = calcurse.FirstScreen(false, firstItem);
    std::optional<Run> u = calcurse.FirstScreen(true, firstItem);
    if (!c || !u) {
      status = 1;
    } else {
      local.push_back(c->ms);
      utc.push_back(u->ms);
    }
  }
  std::error_code ec;
  std::filesystem::permissions(drive / "EVENTS.EVT", std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(drive, ec);
  std::filesystem::remove_all(calcurse.folder, ec);
  if (status) return status;
  double t = bench::Median(terminal), h = bench::Median(headless);
  std::printf("first screen of a %d-event file, %d runs each, medians: terminal %.2f ms, headless %.2f ms\n",
              Events, runs, t, h);
  std::printf("ratio: terminal / headless = %.2f (goal 1.1 or less)\n", t / h);
  if (!local.empty()) {
    double c = bench::Median(local), u = bench::Median(utc);
    std::printf(
        "calcurse's first screen of the same events in the same terminal, medians: %.2f ms, with TZ=UTC %.2f "
        "ms\n",
        c, u);
    std::printf("ratio: calcurse / morvel in the terminal = %.2f, with TZ=UTC %.2f\n", c / t, u / t);
  }
  return 0;
}
