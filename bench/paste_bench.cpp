// How long a paste takes to reach MORVEL's add dialog, in real time: the morvel binary runs in a
// pseudo-terminal of 80 x 25 whose screen is read back through libvterm (which also answers the
// terminal queries, as a terminal would). Each run opens the add dialog, pastes 200 characters
// (bracketed, as a terminal pastes), then types Enter, and times
//   shown: from the paste until the event field shows its first 64 characters (as far as the
//          field reaches), and
//   read:  from the paste until the dialog asks "Duplicate? [N]", that is, the program has read
//          all 200 keys and the Enter after them.
//
//   paste_bench [RUNS] [MORVEL_BINARY]      default 7 runs of the build's morvel
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "pty_screen.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Ms;
using bench::Screen;
// The event field: after "03/15/1993 Mon " up to the last column but one.
constexpr size_t FieldWidth = 64;

// 200 characters of ordinary text, capitals and shifted symbols included.
std::string PasteText() {
  const std::string sentence = "Dentist at 3pm (Dr. Smith, Room 12B): bring X-rays & forms! ";
  std::string text;
  while (text.size() < 200) text += sentence;
  text.resize(200);
  return text;
}

struct Times {
  double shownMs;
  double readMs;
};

std::optional<Times> RunOnce(const std::string& binary, const std::string& paste) {
  bench::Run run = bench::StartMorvel(binary, "paste", "14 \r\n03/16/1993\r\nTue dentist\r\n", {});
  if (run.child < 0) return std::nullopt;
  int master = run.master;

  std::optional<Times> times;
  {
    Screen screen(master);
    if (screen.WaitFor("dentist")) {
      Screen::Type(master, "\x1bOQ");  // F2
      if (screen.WaitFor("Enter the date of the event")) {
        Screen::Type(master, "\r");
        if (screen.WaitFor("Enter event:")) {
          auto start = Clock::now();
          Screen::Type(master, "\x1b[200~" + paste + "\x1b[201~");
          Screen::Type(master, "\r");
          auto seen = screen.WaitForEach({"03/15/1993 Mon " + paste.substr(0, FieldWidth), "Duplicate? [N]"});
          if (seen[0] && seen[1]) times = Times{Ms(*seen[0] - start), Ms(*seen[1] - start)};
        }
      }
    }
    if (!times) std::fprintf(stderr, "the run did not get through; last screen:\n%s", screen.Text().c_str());
  }
  bench::EndRun(run.child, master, run.drive);
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 7;
  std::string binary = argc > 2 ? argv[2] : MORVEL_BINARY_DIR "/morvel";
  if (runs < 1) {
    std::fprintf(stderr, "usage: paste_bench [RUNS] [MORVEL_BINARY]\n");
    return 2;
  }
  std::string paste = PasteText();
  std::vector<double> shown, read;
  for (int i = 0; i < runs; ++i) {
    std::optional<Times> t = RunOnce(binary, paste);
    if (!t) return 1;
    std::printf("run %d: shown %.1f ms, read %.1f ms\n", i + 1, t->shownMs, t->readMs);
    shown.push_back(t->shownMs);
    read.push_back(t->readMs);
  }
  std::printf("200-character paste into the add dialog, %d runs, medians: shown %.1f ms, read %.1f ms\n",
              runs, Median(shown), Median(read));
  return 0;
}
