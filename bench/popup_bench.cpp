// How long the resident MORVEL takes from its hot key to its main screen, as the user waits for
// it: one PC (BIOS, DOS, the drivers, the command interpreter) runs `MORVEL -c` and waits at the
// prompt, in real time, under the terminal host on a pseudo-terminal, as `morvel` runs it. The
// bench types the substitute key (Ctrl-], the byte 1Dh) on the terminal and times, in host wall
// time, until video memory holds MORVEL's complete main screen: the host's reading and decoding
// of the key, the chord it stands for (Ctrl held, left Shift pressed and released, Ctrl released)
// with the pauses a tick apart that the host keeps between shift states, and the pop-up that
// follows, at whichever tick or poll it starts. Video memory is compared at every poll point and
// every wait, so the moment is the first point after the frame's last cell is written at which
// the machine looks outward; what the terminal is then sent is popup_terminal_bench's to time.
// ESC then ends the visit and the prompt's screen must be back exactly before the next hot key,
// half a second after the ESC.
// The first visit is not timed: it gives the complete frame that the timed ones are compared
// against. The timer ticks a visit saw are printed too.
//
// With a store named, MORVEL is installed swapping (`MORVEL -s`) on a machine with 2 MB of
// expanded memory (ems), 4 MB of extended memory (xms) or neither (disk), and before the visits
// the bench also times single exchanges of MORVEL's image with what the store holds, the
// kernel's own exchange called at the prompt, in pairs so that memory and store end as they
// were.
//
// With busy, the visits come over BUSY, a program that computes (a loop of poll points) started
// at the prompt: the pop-up starts at a tick there, from the resident kernel's timer hook.
//
//   popup_bench [VISITS [ems|xms|disk|busy]]      default 21 timed visits, conventional install
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/keys/key_decoder.h"
#include "host/terminal/terminal.h"
#include "host/terminal_host.h"
#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/drivers/drivers.h"
#include "platform/machine/fault.h"
#include "platform/machine/host_link.h"
#include "platform/machine/machine.h"
#include "platform/shell/shell.h"
#include "resident/kernel/kernel_block.h"
#include "resident/kernel/swap_store.h"
#include "start/start_program.h"

namespace {

using Clock = std::chrono::steady_clock;
using machine::Machine;
constexpr int Columns = 80;
constexpr int Rows = 25;
constexpr uint32_t TextBytes = Columns * Rows * 2;
constexpr uint32_t ColourText = 0xB8000;
constexpr std::string_view SubstituteKey = "\x1d";
constexpr std::string_view EscKey = "\x1b";
constexpr std::string_view BusyCommand = "BUSY\r";
constexpr std::string_view LegacyAnswer = "\x1b[?62;22c";  // DA1 alone: a terminal without the kitty protocol
constexpr auto MaxVisit = std::chrono::seconds(10);
constexpr auto BetweenVisits = std::chrono::milliseconds(500);
constexpr int Exchanges = 21;

using Frame = std::array<uint8_t, TextBytes>;

Frame FrameOf(const Machine& m) {
  Frame f;
  const uint8_t* cells = m.memory().Data(ColourText, TextBytes);
  std::copy(cells, cells + TextBytes, f.begin());
  return f;
}

std::string Row(const Frame& f, int row) {
  std::string s;
  for (int c = 0; c < Columns; ++c) s.push_back(char(f[size_t(row * Columns + c) * 2]));
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

std::string Text(const Frame& f) {
  std::string all;
  for (int r = 0; r < Rows; ++r) all += Row(f, r) + "\n";
  return all;
}

struct Visit {
  double ms;
  uint32_t ticks;
};

// The terminal's side of a pseudo-terminal: the bench types there, and what the host draws is
// read and dropped, so that drawing never blocks on a full pty.
class Keyboard {
 public:
  Keyboard() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
      throw std::runtime_error("no pty");
    path_ = ::ptsname(master_);
    drain_ = std::thread([this] {
      char bytes[4096];
      while (!done_) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0 && ::read(master_, bytes, sizeof bytes) <= 0) return;
      }
    });
  }
  ~Keyboard() {
    done_ = true;
    drain_.join();
    ::close(master_);
  }
  const char* Path() const { return path_.c_str(); }
  void Type(std::string_view bytes) const {
    if (::write(master_, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
      throw std::runtime_error("no typing");
  }

 private:
  int master_ = -1;
  std::string path_;
  std::atomic<bool> done_ = false;
  std::thread drain_;
};

// Drives the visits from the machine's waits and poll points, in front of the terminal host that
// brings the machine its time and keys.
class VisitHost : public machine::HostLink {
 public:
  // busy: the visits come over BUSY, a program that computes, started at the prompt.
  VisitHost(host::TerminalHost& inner, const Keyboard& keyboard, int visits, std::string store, bool busy)
      : inner_(inner), keyboard_(keyboard), left_(visits + 1), store_(std::move(store)), busy_(busy) {}

  bool RealTime() const override { return true; }
  void Delay(Machine& m, uint32_t ms) override { inner_.Delay(m, ms); }
  void Bell() override { inner_.Bell(); }

  void Await(Machine& m, machine::WaitKind kind) override {
    Look(m, kind, true);
    inner_.Await(m, kind);
  }

  void Poll(Machine& m) override {
    Look(m, machine::WaitKind::KeyPoll, false);
    inner_.Poll(m);
  }

  // BUSY's work: a loop of poll points, as a program that computes makes them, until the visits
  // are done.
  dos::ProgramImage BusyImage() {
    dos::ProgramImage image;
    image.name = "BUSY";
    image.codeBytes = 256;
    image.dataBytes = 256;
    image.stackBytes = 1024;
    image.entry = [this](Machine& m, const dos::LoadedProgram&) {
      busyRunning_ = true;
      for (;;) m.Poll();
    };
    return image;
  }

  const std::vector<Visit>& visits() const { return visits_; }
  const std::vector<double>& exchanges() const { return exchanges_; }
  uint32_t swapSize() const { return swapSize_; }
  const std::optional<Frame>& reference() const { return reference_; }

 private:
  enum class Phase { Installing, Starting, Idle, Popping, Shown, Leaving };

  // At each wait (waits) and poll point. The key typed reaches the machine in its own time:
  // until then, each step waits. At the prompt the visits start and end at its waits; over BUSY,
  // at its poll points.
  void Look(Machine& m, machine::WaitKind kind, bool waits) {
    bool between = waits != busy_;  // where the screen is the one between visits
    switch (phase_) {
      case Phase::Installing:
        if (!waits) return;
        if (Text(FrameOf(m)).find("C:\\>") == std::string::npos) {
          if (Clock::now() - start_ > MaxVisit) Fail(m, "the prompt did not come");
          return;
        }
        if (!store_.empty()) TimeExchanges(m);
        phase_ = Phase::Starting;
        if (busy_) keyboard_.Type(BusyCommand);
        return;
      case Phase::Starting:
        if (busy_ && !busyRunning_) return;
        prompt_ = FrameOf(m);
        phase_ = Phase::Idle;
        start_ = Clock::now();
        return;
      case Phase::Idle:
        if (!between) return;
        // A user's visits come no closer than this: the host may run the guest's time ahead of
        // the clock only by a few ticks, which a visit's chord takes.
        if (Clock::now() - start_ < BetweenVisits) return;
        if (left_ == 0) throw machine::MachineStop{0};
        --left_;
        ticksAtStart_ = m.TicksPassed();
        phase_ = Phase::Popping;
        start_ = Clock::now();
        keyboard_.Type(SubstituteKey);
        return;
      case Phase::Popping:
        if (Check(m)) return Look(m, kind, waits);
        if (!waits) return;
        if (!reference_ && Row(FrameOf(m), 0).starts_with("Morvel 5.1") &&
            kind == machine::WaitKind::KeyPoll) {
          // The warm-up visit: MORVEL polls for a key with nothing else to do (the host's wait
          // has found nothing for it a number of times), so its frame is complete.
          if (++quietPolls_ < QuietPolls) return;
          reference_ = FrameOf(m);
          phase_ = Phase::Shown;
          return Look(m, kind, waits);
        }
        quietPolls_ = 0;
        if (Clock::now() - start_ > MaxVisit) Fail(m, "the hot key brought no main screen");
        return;
      case Phase::Shown:
        if (!waits) return;
        keyboard_.Type(EscKey);
        phase_ = Phase::Leaving;
        start_ = Clock::now();
        return;
      case Phase::Leaving:
        if (!between) return;
        // After each visit the screen must be back as it was.
        if (FrameOf(m) != *prompt_) {
          if (Clock::now() - start_ > MaxVisit) Fail(m, "the visit did not put the screen back");
          return;
        }
        phase_ = Phase::Idle;
        start_ = Clock::now();
        return;
    }
  }

  // While a visit comes up: true when video memory holds the complete frame (the moment is
  // recorded then).
  bool Check(const Machine& m) {
    if (!reference_) return false;
    auto now = Clock::now();
    if (std::memcmp(m.memory().Data(ColourText, TextBytes), reference_->data(), TextBytes) != 0) return false;
    visits_.push_back({std::chrono::duration<double, std::milli>(now - start_).count(),
                       uint32_t(m.TicksPassed() - ticksAtStart_)});
    phase_ = Phase::Shown;
    return true;
  }

  // The resident copy's kernel, found through the instance query; its store must be the one asked.
  void TimeExchanges(Machine& m) {
    machine::Registers ask;
    ask.ax = 0xF0F0;
    m.Interrupt(0x16, ask);
    if (ask.ax != 0x0F0F) Fail(m, "no resident copy answers");
    uint16_t segment =
        m.memory().At<resident::InstanceRecord>(machine::FarPtr{ask.es, ask.di}).kernelBlock.seg;
    resident::detail::Kernel k{m, segment};
    resident::KernelBlock& b = k.b();
    std::string chosen = (b.swapModes & resident::swap_mode::Ems)   ? "ems"
                         : (b.swapModes & resident::swap_mode::Xms) ? "xms"
                                                                    : "disk";
    if (b.SwapActive != 1 || chosen != store_) Fail(m, "MORVEL swapped to " + chosen + ", not " + store_);
    swapSize_ = b.SwapSize;
    uint32_t start = machine::FarPtr{segment, b.swapAreaStart}.Linear();
    std::vector<uint8_t> before(m.memory().Data(start, swapSize_),
                                m.memory().Data(start, swapSize_) + swapSize_);
    for (int i = 0; i < Exchanges; ++i) {
      for (int half = 0; half < 2; ++half) {
        auto from = Clock::now();
        if (!resident::detail::ExchangeImage(k)) Fail(m, "an exchange failed");
        exchanges_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - from).count());
      }
    }
    if (std::memcmp(m.memory().Data(start, swapSize_), before.data(), swapSize_) != 0) {
      Fail(m, "the pairs of exchanges did not give the memory back");
    }
  }

  [[noreturn]] static void Fail(const Machine& m, const std::string& why) {
    throw std::runtime_error(why + "; the screen:\n" + Text(FrameOf(m)));
  }

  // Polls in a row with the main screen drawn before the warm-up visit takes it as complete.
  static constexpr int QuietPolls = 300;

  host::TerminalHost& inner_;
  const Keyboard& keyboard_;
  Phase phase_ = Phase::Installing;
  int left_;
  uint64_t ticksAtStart_ = 0;
  int quietPolls_ = 0;
  Clock::time_point start_ = Clock::now();
  std::optional<Frame> prompt_, reference_;
  std::vector<Visit> visits_;
  std::string store_;
  bool busy_;
  bool busyRunning_ = false;
  std::vector<double> exchanges_;
  uint32_t swapSize_ = 0;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int visits = argc > 1 ? std::atoi(argv[1]) : 21;
  std::string store = argc > 2 ? argv[2] : "";
  bool busy = store == "busy";
  if (busy) store.clear();
  if (visits < 1 || argc > 3 || !(store.empty() || store == "ems" || store == "xms" || store == "disk")) {
    std::fprintf(stderr, "usage: popup_bench [VISITS [ems|xms|disk|busy]]\n");
    return 2;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "morvel-popup-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 1;
  std::filesystem::path drive = pattern;
  std::ofstream(drive / "COMEVENT", std::ios::binary) << "14 \r\n03/15/1993\r\nMon Dentist\r\n";

  int status = 0;
  std::vector<Visit> visited;
  std::vector<double> exchanges;
  uint32_t swapSize = 0;
  try {
    Keyboard keyboard;
    std::string error;
    std::unique_ptr<host::Terminal> terminal = host::Terminal::Open(error, keyboard.Path());
    if (!terminal) throw std::runtime_error(error);
    host::TerminalHost terminalHost(*terminal, host::DefaultSubstitute(), false);
    keyboard.Type(LegacyAnswer);
    VisitHost host(terminalHost, keyboard, visits, store, busy);
    machine::Config config;
    if (store == "ems") config.emsKb = 2048;
    if (store == "xms") config.xmsKb = 4096;
    Machine m(config);
    bios::InstallBios(m);
    m.SetHost(&host);
    dos::Settings settings;
    settings.driveC = drive;
    settings.date = {1993, 3, 15};
    dos::Dos dos(m, settings);
    drivers::InstallDrivers(m, dos);
    shell::Install(dos);
    dos.InstallProgram("C:\\MORVEL.EXE", morvel::Image());
    dos.InstallProgram("C:\\BUSY.EXE", host.BusyImage());
    try {
      shell::Run(dos, store.empty() ? "MORVEL -c" : "MORVEL -s");
      std::fprintf(stderr, "the command interpreter ended before the visits were done\n");
      status = 1;
    } catch (const machine::MachineStop& stop) {
      status = stop.exitStatus;
    }
    m.SetHost(nullptr);
    visited = host.visits();
    exchanges = host.exchanges();
    swapSize = host.swapSize();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  }
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(drive, ec)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, ec);
  }
  std::filesystem::remove_all(drive, ec);
  if (status != 0) return status;

  std::vector<double> ms;
  uint32_t mostTicks = 0;
  for (const Visit& v : visited) {
    ms.push_back(v.ms);
    mostTicks = std::max(mostTicks, v.ticks);
  }
  const char* install = busy            ? "conventional, over a program that computes"
                        : store.empty() ? "conventional"
                                        : store.c_str();
  if (!store.empty()) {
    const std::vector<double>& ex = exchanges;
    std::printf("%s: one exchange of the %u-byte image, %zu exchanges: median %.3f ms (min %.3f, max %.3f)\n",
                install, swapSize, ex.size(), Median(ex), *std::min_element(ex.begin(), ex.end()),
                *std::max_element(ex.begin(), ex.end()));
  }
  std::printf(
      "%s: substitute key typed to the complete main screen in video memory, %zu visits: median %.3f ms "
      "(min %.3f, max %.3f); timer ticks a visit saw: at most %u\n",
      install, ms.size(), Median(ms), *std::min_element(ms.begin(), ms.end()),
      *std::max_element(ms.begin(), ms.end()), mostTicks);
  return 0;
}
