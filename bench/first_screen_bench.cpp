// What a terminal costs MORVEL while it works: the time to the first screen of a 100,000-event
// file (the count, then the coming view's first page and its MORE prompt), in a terminal and
// headless, the same binary on the same file.
//   terminal: morvel in a pseudo-terminal of 80 x 25 read back through libvterm, from the start
//             until the terminal shows that screen whole (its title, its 18th event, the prompt);
//   headless: morvel --keys "" --screen, from the start until it has ended: an empty key script
//             ends the run at the first key wait, the MORE prompt (exit status 3, the script ran
//             out), and the screen is printed.
// The two screens are checked to be the same text. The runs alternate, and the medians and
// their ratio are printed (goal: terminal / headless 1.1 or less).
//
//   first_screen_bench [RUNS] [MORVEL_BINARY]      default 11 runs each of the build's morvel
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

void WriteEventFile(const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary);
  out << "14 \r\n";
  for (int i = 0; i < Events; ++i) {
    std::string weekday;
    std::string date = DateLine(int(int64_t(i) * SpanDays / Events), weekday);
    out << date << "\r\n" << weekday << " event number " << i << "\r\n";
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

std::optional<Run> InTerminal(const std::string& binary, const std::filesystem::path& drive,
                              const std::string& lastEvent) {
  winsize size{};
  size.ws_row = bench::Rows;
  size.ws_col = bench::Columns;
  int master = -1;
  auto start = Clock::now();
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) return std::nullopt;
  if (child == 0) {
    setenv("TERM", "xterm-256color", 1);
    unsetenv("COLORTERM");
    execl(binary.c_str(), binary.c_str(), "--drive-c", drive.c_str(), "--date", Today, "EVENTS.EVT", nullptr);
    _exit(127);
  }
  std::optional<Run> run;
  {
    Screen screen(master);
    auto seen = screen.WaitForEach({"Morvel 5.1", lastEvent, MorePrompt});
    Clock::time_point last = start;
    bool all = true;
    for (const auto& t : seen) {
      all = all && t;
      if (t && *t > last) last = *t;
    }
    if (all) run = Run{bench::Ms(last - start), Rows(screen.Text())};
    if (!all)
      std::fprintf(stderr, "the terminal run did not get through; last screen:\n%s", screen.Text().c_str());
  }
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  ::close(master);
  return run;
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

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 11;
  std::string binary = argc > 2 ? argv[2] : MORVEL_BINARY_DIR "/morvel";
  if (runs < 1) {
    std::fprintf(stderr, "usage: first_screen_bench [RUNS] [MORVEL_BINARY]\n");
    return 2;
  }
  auto drive = std::filesystem::temp_directory_path() / ("morvel-first-" + std::to_string(::getpid()));
  std::filesystem::create_directories(drive);
  WriteEventFile(drive / "EVENTS.EVT");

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
  std::vector<double> terminal, headless;
  if (lastEvent.empty()) {
    std::fprintf(stderr, "the headless run shows no first page of events:\n%s",
                 probe ? probe->screen.c_str() : "(it failed)\n");
    status = 1;
  }
  for (int i = 0; i < runs && status == 0; ++i) {
    std::optional<Run> t = InTerminal(binary, drive, lastEvent);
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
  }
  std::error_code ec;
  std::filesystem::permissions(drive / "EVENTS.EVT", std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(drive, ec);
  if (status) return status;
  double t = bench::Median(terminal), h = bench::Median(headless);
  std::printf("first screen of a %d-event file, %d runs each, medians: terminal %.2f ms, headless %.2f ms\n",
              Events, runs, t, h);
  std::printf("ratio: terminal / headless = %.2f (goal 1.1 or less)\n", t / h);
  return 0;
}
