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
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Rows = 25;
constexpr int Columns = 80;
constexpr auto StepTimeout = std::chrono::seconds(60);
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

class Screen {
 public:
  explicit Screen(int master) : master_(master), vt_(vterm_new(Rows, Columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
    vterm_output_set_callback(vt_, &Screen::Answer, this);
  }
  ~Screen() { vterm_free(vt_); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  std::string Text() const {
    std::string text;
    for (int row = 0; row < Rows; ++row) {
      for (int column = 0; column < Columns; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        uint32_t c = cell.chars[0];
        text += c >= 0x20 && c < 0x7F ? char(c) : ' ';
      }
      text += '\n';
    }
    return text;
  }

  // Reads what the program draws until the screen holds text; the moment it did.
  std::optional<Clock::time_point> WaitFor(const std::string& text) {
    std::vector<std::optional<Clock::time_point>> seen = WaitForEach({text});
    return seen[0];
  }

  // Reads what the program draws until the screen has held each text (not necessarily all at
  // once); the moment each was first seen.
  std::vector<std::optional<Clock::time_point>> WaitForEach(const std::vector<std::string>& texts) {
    std::vector<std::optional<Clock::time_point>> seen(texts.size());
    auto until = Clock::now() + StepTimeout;
    while (Clock::now() < until) {
      std::string screen = Text();
      auto now = Clock::now();
      bool all = true;
      for (size_t i = 0; i < texts.size(); ++i) {
        if (!seen[i] && screen.find(texts[i]) != std::string::npos) seen[i] = now;
        all = all && seen[i];
      }
      if (all) break;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[8192];
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      vterm_input_write(vt_, buf, size_t(n));
    }
    return seen;
  }

 private:
  static void Answer(const char* bytes, size_t length, void* self) {
    Type(static_cast<Screen*>(self)->master_, std::string(bytes, length));
  }

 public:
  static void Type(int master, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
      ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += size_t(n);
    }
  }

 private:
  int master_;
  VTerm* vt_;
  VTermScreen* screen_;
};

struct Times {
  double shownMs;
  double readMs;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::optional<Times> RunOnce(const std::string& binary, const std::string& paste) {
  auto drive = std::filesystem::temp_directory_path() / ("morvel-paste-" + std::to_string(::getpid()));
  std::filesystem::create_directories(drive);
  std::ofstream(drive / "COMEVENT", std::ios::binary) << "14 \r\n03/16/1993\r\nTue dentist\r\n";

  winsize size{};
  size.ws_row = Rows;
  size.ws_col = Columns;
  int master = -1;
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) return std::nullopt;
  if (child == 0) {
    setenv("TERM", "xterm-256color", 1);
    unsetenv("COLORTERM");
    execl(binary.c_str(), binary.c_str(), "--drive-c", drive.c_str(), "--date", "1993-03-15", nullptr);
    _exit(127);
  }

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
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  ::close(master);
  std::error_code ec;
  std::filesystem::permissions(drive / "COMEVENT", std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(drive, ec);
  return times;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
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
