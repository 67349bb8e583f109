// How quickly MORVEL pops up over the user's shell and puts the shell back: the morvel binary
// runs `--over-shell` with `bash --norc --noprofile` in a pseudo-terminal of 80 x 25 read back
// through libvterm (with its alternate screen, as a real terminal has). Each visit types the
// substitute key (Ctrl-], the byte 1Dh) and takes the time until the terminal shows the complete
// main screen (every cell's character, attributes and colours, and the cursor, as a first visit
// in the same place, not timed, left them once MORVEL had drawn all it would); then it ends the
// visit and takes the time until the terminal shows the shell's screen exactly as before the
// visit. Half the visits end with ESC, the other half with F1 (ESC O P): an ESC byte that a read
// brings alone is taken as the key at once, as a terminal sends a key's sequence in one write.
// The visits are made over the shell's prompt, then over `less` showing the second page of a
// long file (a full-screen program on the alternate screen, drawn again from the host's model of
// it).
//
//   over_shell_popup_bench [VISITS] [MORVEL_BINARY]   default 21 visits of each kind and place
//
// Goals: each median under 10 ms.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pty_screen.h"

namespace {

using bench::Clock;
using bench::Screen;
using namespace std::chrono_literals;

const std::vector<std::string> MainScreen = {"Morvel 5.1.....Active Event File", "03/15/1993 Mon Dentist",
                                             "F10-List Again"};
constexpr auto Quiet = 150ms;  // the shell and the host have drawn all they will

struct Ending {
  const char* name;
  const char* bytes;
};
const Ending Endings[] = {{"ESC", "\x1b"}, {"F1", "\x1bOP"}};

struct Place {
  std::string name;
  std::vector<double> popUp{};                    // hot key to the complete main screen
  std::vector<std::vector<double>> back{{}, {}};  // the ending to the shell's screen, per Endings
};

// Where the screen is not what it was (a cell's character, attributes, colours; the cursor).
void ShowDifference(const std::string& before, const std::string& now) {
  size_t row = 0, at = 0;
  while (at < before.size() && at < now.size()) {
    size_t end = before.find('\n', at), nowEnd = now.find('\n', at);
    if (before.compare(at, end - at, now, at, nowEnd - at) != 0) {
      std::fprintf(stderr, "row %zu before: %s\nrow %zu now:    %s\n", row,
                   before.substr(at, end - at).c_str(), row, now.substr(at, nowEnd - at).c_str());
      return;
    }
    at = end + 1;
    ++row;
  }
}

// Visits the main screen over what the shell shows now: the hot key, then (each ending in turn,
// visits times) the ending.
bool Visit(int master, Screen& screen, int visits, Place& place) {
  screen.Settle(Quiet);
  std::string before = screen.State();
  std::string complete;  // the main screen as the first visit here left it
  for (size_t ending = 0; ending < std::size(Endings); ++ending) {
    for (int i = 0; i < visits; ++i) {
      auto start = Clock::now();
      Screen::Type(master, "\x1d");
      if (complete.empty()) {
        for (const auto& t : screen.WaitForEach(MainScreen)) {
          if (!t) return false;
        }
        screen.Settle(Quiet);
        complete = screen.State();
        --i;  // not timed: the visits that follow are
      } else {
        auto shown = screen.WaitForState(complete);
        if (!shown) {
          ShowDifference(complete, screen.State());
          return false;
        }
        place.popUp.push_back(bench::Ms(*shown - start));
        screen.Settle(Quiet);  // the visit waits for its next key
      }
      start = Clock::now();
      Screen::Type(master, Endings[ending].bytes);
      auto back = screen.WaitForState(before);
      if (!back) {
        ShowDifference(before, screen.State());
        return false;
      }
      place.back[ending].push_back(bench::Ms(*back - start));
      screen.Settle(Quiet);  // nothing more is drawn after the shell's screen is back
      if (screen.State() != before) return false;
    }
  }
  return true;
}

int Run(const std::string& binary, int visits, std::vector<Place>& places) {
  bench::Run run = bench::StartMorvel(binary, "over-shell", "14 \r\n03/15/1993\r\nMon Dentist\r\n",
                                      {"--over-shell", "--shell-command", "bash --norc --noprofile"},
                                      {{"PS1", "SH$ "}, {"HISTFILE", "/dev/null"}});
  if (run.child < 0) return 1;
  int master = run.master;
  int status = 0;
  {
    Screen screen(master);
    screen.EnableAltScreen();
    auto step = [&](bool ok, const char* what) {
      if (!ok && status == 0) {
        std::fprintf(stderr, "%s did not get through; last screen:\n%s", what, screen.Text().c_str());
        status = 1;
      }
      return status == 0;
    };
    if (step(screen.WaitFor("SH$").has_value(), "the shell's start")) {
      Screen::Type(master, "echo hello\r");
      step(screen.WaitFor("\nhello ").has_value(), "echo hello");
    }
    if (status == 0) {
      places.push_back({"the shell's prompt"});
      step(Visit(master, screen, visits, places.back()), "the visits over the prompt");
    }
    if (status == 0) {
      std::string file = (run.drive / "long.txt").string();
      Screen::Type(master, "seq -f 'line %g of the long file' 1 5000 > " + file + "; less " + file + "\r");
      step(screen.WaitFor("line 24 of the long file").has_value(), "less's first page");
    }
    if (status == 0) {
      Screen::Type(master, " ");  // the second page
      step(screen.WaitFor("line 47 of the long file").has_value(), "less's second page");
    }
    if (status == 0) {
      places.push_back({"less's second page"});
      step(Visit(master, screen, visits, places.back()), "the visits over less");
    }
    if (status == 0) {
      Screen::Type(master, "q");
      step(screen.WaitFor("SH$").has_value(), "less's end");
    }
  }
  bench::EndRun(run.child, master, run.drive);
  return status;
}

void Print(const char* what, const std::vector<double>& ms) {
  std::printf("  %-36s median %6.1f ms (min %.1f, max %.1f, %zu visits)%s\n", what, bench::Median(ms),
              *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()), ms.size(),
              bench::Median(ms) < 10 ? "" : "  [goal 10 ms missed]");
}

}  // namespace

int main(int argc, char** argv) {
  int visits = argc > 1 ? std::atoi(argv[1]) : 21;
  std::string binary = argc > 2 ? argv[2] : MORVEL_BINARY_DIR "/morvel";
  if (visits < 1) {
    std::fprintf(stderr, "usage: over_shell_popup_bench [VISITS] [MORVEL_BINARY]\n");
    return 2;
  }
  std::vector<Place> places;
  if (int status = Run(binary, visits, places)) return status;
  std::printf(
      "morvel --over-shell over bash --norc in an 80x25 pseudo-terminal (goal: each median under 10 ms)\n");
  for (const Place& place : places) {
    std::printf("over %s:\n", place.name.c_str());
    Print("substitute key to the main screen", place.popUp);
    for (size_t ending = 0; ending < std::size(Endings); ++ending) {
      std::string what = std::string(Endings[ending].name) + " to the shell's screen back";
      Print(what.c_str(), place.back[ending]);
    }
  }
  return 0;
}
