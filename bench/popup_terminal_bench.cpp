// How long the resident MORVEL takes from its hot key to its main screen in a terminal: the
// morvel binary runs `-c` in a pseudo-terminal of 80 x 25 read back through libvterm; at the
// prompt the substitute key (Ctrl-], the byte 1Dh) is typed, and the time is taken until the
// terminal shows the complete main screen: every cell's character, attributes and colours, and
// the cursor, as a first visit, not timed, left them once MORVEL had drawn all it would. The
// time is what the user waits for, the chord's paced modifiers and the start at the prompt's
// poll included. ESC then ends the visit and the prompt's screen must be back before the next.
//
//   popup_terminal_bench [VISITS] [MORVEL_BINARY]      default 11 timed visits of the build's morvel
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "pty_screen.h"

namespace {

using bench::Clock;
using bench::Screen;

const std::vector<std::string> MainScreen = {"Morvel 5.1.....Active Event File", "03/15/1993 Mon Dentist",
                                             "F10-List Again"};
constexpr auto Quiet = std::chrono::milliseconds(150);  // MORVEL has drawn all it will

int Visits(const std::string& binary, int visits, std::vector<double>& ms) {
  bench::Run run = bench::StartMorvel(binary, "popup", "14 \r\n03/15/1993\r\nMon Dentist\r\n", {"-c"});
  if (run.child < 0) return 1;
  int master = run.master;
  int status = 0;
  {
    Screen screen(master);
    if (!screen.WaitFor("C:\\>")) status = 1;
    screen.Settle(Quiet);
    std::string prompt = screen.Text();
    std::string complete;  // the main screen as the first visit left it
    for (int i = 0; i <= visits && status == 0; ++i) {
      auto start = Clock::now();
      Screen::Type(master, "\x1d");
      std::optional<Clock::time_point> shown;
      if (complete.empty()) {
        for (const auto& t : screen.WaitForEach(MainScreen)) {
          if (!t) status = 1;
        }
        screen.Settle(Quiet);
        complete = screen.State();
      } else {
        shown = screen.WaitForState(complete);
        if (!shown) status = 1;
      }
      if (status) break;
      if (shown) ms.push_back(bench::Ms(*shown - start));
      Screen::Type(master, "\x1b");
      if (!screen.WaitFor(prompt)) status = 1;
    }
    if (status)
      std::fprintf(stderr, "the visits did not get through; last screen:\n%s", screen.Text().c_str());
  }
  bench::EndRun(run.child, master, run.drive);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  int visits = argc > 1 ? std::atoi(argv[1]) : 11;
  std::string binary = argc > 2 ? argv[2] : MORVEL_BINARY_DIR "/morvel";
  if (visits < 1) {
    std::fprintf(stderr, "usage: popup_terminal_bench [VISITS] [MORVEL_BINARY]\n");
    return 2;
  }
  std::vector<double> ms;
  if (int status = Visits(binary, visits, ms)) return status;
  for (size_t i = 0; i < ms.size(); ++i) std::printf("visit %zu: %.1f ms\n", i + 1, ms[i]);
  std::printf("substitute key to the complete main screen in the terminal, %zu visits: median %.1f ms\n",
              ms.size(), bench::Median(ms));
  return 0;
}
