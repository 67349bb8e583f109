#pragma once
// A pseudo-terminal's screen read back through libvterm, which also answers the terminal
// queries as a terminal would: the benches that run the real morvel binary wait on it.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;
constexpr int Rows = 25;
constexpr int Columns = 80;
constexpr auto StepTimeout = std::chrono::seconds(60);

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
    WaitUntil([&](Clock::time_point now) {
      std::string screen = Text();
      bool all = true;
      for (size_t i = 0; i < texts.size(); ++i) {
        if (!seen[i] && screen.find(texts[i]) != std::string::npos) seen[i] = now;
        all = all && seen[i];
      }
      return all;
    });
    return seen;
  }

  // The screen in full: each cell's character, attributes and colours, and the cursor's place.
  // Two screens that look the same in a terminal give the same state (a cell never written is
  // a blank).
  std::string State() const {
    std::string state;
    for (int row = 0; row < Rows; ++row) {
      for (int column = 0; column < Columns; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        VTermColor fg = cell.fg, bg = cell.bg;
        vterm_screen_convert_color_to_rgb(screen_, &fg);
        vterm_screen_convert_color_to_rgb(screen_, &bg);
        state += std::to_string(cell.chars[0] ? cell.chars[0] : ' ') + ',' + std::to_string(cell.attrs.bold) +
                 std::to_string(cell.attrs.underline) + std::to_string(cell.attrs.italic) +
                 std::to_string(cell.attrs.blink) + std::to_string(cell.attrs.reverse) + ',' +
                 std::to_string(fg.rgb.red) + '.' + std::to_string(fg.rgb.green) + '.' +
                 std::to_string(fg.rgb.blue) + ',' + std::to_string(bg.rgb.red) + '.' +
                 std::to_string(bg.rgb.green) + '.' + std::to_string(bg.rgb.blue) + ' ';
      }
      state += '\n';
    }
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
    return state + "cursor " + std::to_string(cursor.row) + ',' + std::to_string(cursor.col) + '\n';
  }

  // Reads what the program draws until the screen's State() is the one given; the moment it was.
  std::optional<Clock::time_point> WaitForState(const std::string& state) {
    std::optional<Clock::time_point> seen;
    WaitUntil([&](Clock::time_point now) {
      if (State() == state) seen = now;
      return seen.has_value();
    });
    return seen;
  }

  // Reads what the program draws until it has drawn nothing for the time given.
  void Settle(std::chrono::milliseconds quiet) {
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, int(quiet.count())) <= 0 || !ReadOnce()) return;
    }
  }

  // The model keeps a second screen for programs that switch to the alternate screen, as the
  // terminals they run in do; without it, what they draw there overwrites the normal screen.
  void EnableAltScreen() { vterm_screen_enable_altscreen(screen_, 1); }

 private:
  // Reads what the program draws, checking done(now) before each read, until it says so; gives
  // up after StepTimeout or when the program's side of the terminal closes.
  template <typename Done>
  void WaitUntil(Done done) {
    auto until = Clock::now() + StepTimeout;
    while (Clock::now() < until) {
      if (done(Clock::now())) return;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) > 0 && !ReadOnce()) return;
    }
  }

  // One read of what the program drew, into the model; false when its side has closed.
  bool ReadOnce() {
    char buf[8192];
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    vterm_input_write(vt_, buf, size_t(n));
    return true;
  }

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

inline double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The morvel binary at work in a pseudo-terminal, on a drive C: folder of its own.
struct Run {
  pid_t child = -1;  // < 0: it could not start
  int master = -1;
  std::filesystem::path drive{};
};

// Starts the morvel binary in a pseudo-terminal of Rows x Columns, as an xterm (TERM
// xterm-256color, no COLORTERM) with the variables in env, on a new drive C: folder (named
// after what) holding COMEVENT as given: its arguments are the drive, the date 1993-03-15, then
// args.
inline Run StartMorvel(const std::string& binary, const std::string& what, const std::string& events,
                       const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& env = {}) {
  Run run;
  run.drive = std::filesystem::temp_directory_path() / ("morvel-" + what + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(run.drive);
  std::ofstream(run.drive / "COMEVENT", std::ios::binary) << events;
  std::vector<std::string> words = {binary, "--drive-c", run.drive.string(), "--date", "1993-03-15"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  winsize size{};
  size.ws_row = Rows;
  size.ws_col = Columns;
  run.child = forkpty(&run.master, nullptr, nullptr, &size);
  if (run.child == 0) {
    setenv("TERM", "xterm-256color", 1);
    unsetenv("COLORTERM");
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return run;
}

// The end of a run: the program stopped, its terminal closed, its drive C: folder removed
// (the event file is left read-only between visits, so it is made writable first).
inline void EndRun(pid_t child, int master, const std::filesystem::path& drive) {
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  ::close(master);
  std::error_code ec;
  std::filesystem::permissions(drive / "COMEVENT", std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(drive, ec);
}

}  // namespace bench
