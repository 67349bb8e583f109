// How long a paste takes to reach MORVEL's add dialog, in real time: the morvel binary runs in a
// pseudo-terminal of 80 x 25 whose screen is read back through libvterm (which also answers the
// terminal queries, as a terminal would). Each run opens the add dialog, pastes 200 characters
// (bracketed, as a terminal pastes), then types Enter, and times
//   shown: from the paste until the event field shows its first 64 characters (as far as the
//          field reaches), and
//   read:  from the paste until the dialog asks "Duplicate? [N]", that is, the program has read
//          all 200 keys and the Enter after them.
//
//   paste_bench [RUNS] [MORVEL_BINARY] [accents]   default 7 runs of the build's morvel, ASCII
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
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

// 200 characters of ordinary text, capitals and shifted symbols included; with accents, about
// one in twelve a letter beyond ASCII, which the host types as Alt and its code on the keypad.
// Each character is one entry, in UTF-8.
std::vector<std::string> PasteText(bool accents) {
  const std::string sentence = accents
                                   ? "Zahnarzt um 3 (Dr. M\xC3\xBCller, R\xC3\xA4ume 12B): R\xC3\xB6ntgen & "
                                     "Formulare \xC3\xA0 la caf\xC3\xA9! "
                                   : "Dentist at 3pm (Dr. Smith, Room 12B): bring X-rays & forms! ";
  std::vector<std::string> characters;
  while (characters.size() < 200) {
    for (size_t i = 0; i < sentence.size(); ++i) {
      bool continuation = (uint8_t(sentence[i]) & 0xC0) == 0x80;
      if (continuation) {
        characters.back() += sentence[i];
      } else {
        characters.push_back(std::string(1, sentence[i]));
      }
    }
  }
  characters.resize(200);
  return characters;
}

// The paste as the terminal sends it, and its first characters as the screen read back shows
// them (a character beyond ASCII as a blank).
std::string Joined(const std::vector<std::string>& characters) {
  std::string text;
  for (const std::string& c : characters) text += c;
  return text;
}
std::string Shown(const std::vector<std::string>& characters, size_t count) {
  std::string text;
  for (size_t i = 0; i < count && i < characters.size(); ++i)
    text += characters[i].size() == 1 ? characters[i] : " ";
  return text;
}

struct Times {
  double shownMs;
  double readMs;
};

std::optional<Times> RunOnce(const std::string& binary, const std::vector<std::string>& characters) {
  std::string paste = Joined(characters);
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
          auto seen =
              screen.WaitForEach({"03/15/1993 Mon " + Shown(characters, FieldWidth), "Duplicate? [N]"});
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
  bool accents = argc > 3 && std::string(argv[3]) == "accents";
  if (runs < 1 || (argc > 3 && !accents)) {
    std::fprintf(stderr, "usage: paste_bench [RUNS] [MORVEL_BINARY] [accents]\n");
    return 2;
  }
  std::vector<std::string> paste = PasteText(accents);
  std::vector<double> shown, read;
  for (int i = 0; i < runs; ++i) {
    std::optional<Times> t = RunOnce(binary, paste);
    if (!t) return 1;
    std::printf("run %d: shown %.1f ms, read %.1f ms\n", i + 1, t->shownMs, t->readMs);
    shown.push_back(t->shownMs);
    read.push_back(t->readMs);
  }
  std::printf("200-character paste%s into the add dialog, %d runs, medians: shown %.1f ms, read %.1f ms\n",
              accents ? " with accents" : "", runs, Median(shown), Median(read));
  return 0;
}
