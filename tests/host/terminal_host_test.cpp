// The terminal host over a pseudo-terminal, on a machine with its BIOS: how typed and pasted
// keys reach the guest, the host's own key, a terminal that goes away or is too small (and the
// keys that still reach the guest then), the blink, and what the terminal still owes when the
// run ends.
#include "host/terminal_host.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "host/pty.h"
#include "platform/bios/bios.h"
#include "platform/machine/machine.h"

namespace host {
namespace {

using namespace std::chrono_literals;
using testing::Pty;

constexpr std::string_view LegacyAnswer = "\x1b[?62;22c";  // DA1 alone: no kitty protocol
constexpr std::string_view PasteBegin = "\x1b[200~";
constexpr std::string_view PasteEnd = "\x1b[201~";
constexpr uint16_t EscWord = 0x011B;

uint16_t ReadKey(machine::Machine& m) {
  machine::Registers r;
  r.ah(0x00);
  m.Interrupt(0x16, r);
  return r.ax;
}

size_t Bells(const std::string& output) {
  return size_t(std::count(output.begin(), output.end(), '\a'));
}

// The status the machine stopped with, or nullopt when body ran to its end.
template <typename Body>
std::optional<int> StopOf(Body body) {
  try {
    body();
  } catch (const machine::MachineStop& stop) {
    return stop.exitStatus;
  }
  return std::nullopt;
}

// A terminal host on a pty of 80 x 25 whose terminal has answered the start-up query as a
// terminal without the kitty protocol. Should a guest wait for a key that never comes, a
// watchdog types Ctrl-\ after ten seconds, so the test fails instead of hanging.
class TerminalHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.Ok());
    pty.SetSize(80, 25);
    std::string error;
    terminal = Terminal::Open(error, pty.Path());
    ASSERT_TRUE(terminal) << error;
    bios::InstallBios(m);
    host = std::make_unique<TerminalHost>(*terminal, DefaultSubstitute(), false);
    m.SetHost(host.get());
    pty.Type(LegacyAnswer);
    ASSERT_TRUE(pty.WaitForPendingInput(int(LegacyAnswer.size())));
    std::this_thread::sleep_for(60ms);  // a tick: the host looks in on a working guest
    m.Poll();                           // the answer read
    pty.Read();                         // what taking over sent
    watchdog = std::thread([this] {
      std::unique_lock lock(mutex);
      if (!done.wait_for(lock, 10s, [this] { return finished; })) pty.Type("\x1c");
    });
  }
  void TearDown() override {
    {
      std::lock_guard lock(mutex);
      finished = true;
    }
    done.notify_all();
    if (watchdog.joinable()) watchdog.join();
    m.SetHost(nullptr);
    terminal.reset();
  }

  Pty pty;
  std::unique_ptr<Terminal> terminal;
  machine::Machine m;
  std::unique_ptr<TerminalHost> host;
  std::thread watchdog;
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
};

// 200 characters with capitals and shifted symbols, each of which a key types.
std::string Text200() {
  std::string text;
  while (text.size() < 200) text += "Dentist at 3pm (Dr. Smith, Room 12B): bring X-rays & forms! ";
  text.resize(200);
  return text;
}

TEST_F(TerminalHostTest, APasteReachesAGuestThatReadsSlowlyWholeAndInOrder) {
  std::string text = Text200();
  std::string bytes = std::string(PasteBegin) + text + std::string(PasteEnd);
  pty.Type(bytes);
  ASSERT_TRUE(pty.WaitForPendingInput(int(bytes.size())));
  std::string got;
  auto stop = StopOf([&] {
    while (got.size() < text.size()) {
      got += char(ReadKey(m) & 0xFF);
      // Busy between keys, with poll points: the paste waits for the guest to ask again
      // rather than filling the BIOS's buffer of 15 keys.
      for (int i = 0; i < 50; ++i) m.Poll();
    }
  });
  EXPECT_EQ(stop, std::nullopt);
  EXPECT_EQ(got, text);
  EXPECT_EQ(Bells(pty.Read()), 0u) << "no key of the paste was refused";
}

TEST_F(TerminalHostTest, TypedKeysBeyondFifteenRingTheBellAndTheKeyAfterThemStillComes) {
  pty.Type(std::string(40, 'a'));
  ASSERT_TRUE(pty.WaitForPendingInput(40));
  std::vector<uint16_t> keys;
  auto stop = StopOf([&] {
    // A program at work is looked in on once a tick: at the next, the burst is read while the
    // guest is busy.
    std::this_thread::sleep_for(60ms);
    m.Poll();
    pty.Type("\x1b");
    while (keys.empty() || keys.back() != EscWord) keys.push_back(ReadKey(m));
  });
  EXPECT_EQ(stop, std::nullopt);
  std::vector<uint16_t> expected(PacedQueue::KeyCapacity + 1, 0x1E61);  // 'a' ...
  expected.back() = EscWord;
  EXPECT_EQ(keys, expected) << "ESC comes straight after the fifteen keys that fitted";
  EXPECT_EQ(Bells(pty.Read()), 40 - PacedQueue::KeyCapacity);
}

// A guest blocked in a key wait with only the BIOS's handlers on the timer sleeps until the
// key: no tick interrupt runs, and the count comes up to date when the key arrives. With a hook
// on the timer, each tick is delivered as it comes.
TEST_F(TerminalHostTest, AKeyWaitSleepsThroughTheTicksUnlessAHookSitsOnTheTimer) {
  constexpr uint32_t TicksIn330ms = 6;  // 330 ms is 6.0 ticks of 54.9 ms
  for (bool hooked : {false, true}) {
    const char* intent = hooked ? "a hook on INT 1Ch" : "only the BIOS on the timer";
    uint64_t delivered = m.TicksDelivered();
    uint32_t counted = m.memory().Dword({0x40, 0x6C});
    uint32_t hookRan = 0;
    machine::FarPtr hook{0x5000, 0x0000};
    m.InstallRoutine(hook, [&](machine::Registers&) { ++hookRan; });
    machine::FarPtr bios1C = m.Vector(0x1C);
    if (hooked) m.SetVector(0x1C, hook);
    std::thread user([&] {
      std::this_thread::sleep_for(330ms);
      pty.Type("k");
    });
    uint16_t key = 0;
    auto stop = StopOf([&] { key = ReadKey(m); });
    user.join();
    m.SetVector(0x1C, bios1C);
    EXPECT_EQ(stop, std::nullopt) << intent;
    EXPECT_EQ(key, 0x256B) << intent;
    EXPECT_GE(m.memory().Dword({0x40, 0x6C}) - counted, TicksIn330ms)
        << intent << ": the count is up to date";
    if (hooked) {
      EXPECT_GE(hookRan, TicksIn330ms) << intent << ": it sees every tick";
      EXPECT_GE(m.TicksDelivered() - delivered, TicksIn330ms) << intent;
    } else {
      EXPECT_EQ(m.TicksDelivered(), delivered) << intent << ": no tick interrupt woke the machine";
    }
  }
}

TEST_F(TerminalHostTest, ABurstThatArrivesWhileTheGuestAsksForAKeyIsTakenWhole) {
  // As a terminal without bracketed paste pastes, or another program types: all in one read.
  std::string text = Text200();
  std::string got;
  std::thread user([&] {
    std::this_thread::sleep_for(50ms);  // the guest waits by then
    pty.Type(text);
  });
  auto stop = StopOf([&] {
    while (got.size() < text.size()) got += char(ReadKey(m) & 0xFF);
  });
  user.join();
  EXPECT_EQ(stop, std::nullopt);
  EXPECT_EQ(got, text);
  EXPECT_EQ(Bells(pty.Read()), 0u);
}

// The host's own business due at a moment (a pop-up asked for at a time of day) wakes a wait
// that nothing else would: a key wait with only the BIOS on the timer, which no tick wakes. It
// runs once, with the machine, and what it gives the guest arrives.
TEST_F(TerminalHostTest, SomethingDueWakesAWaitThatNoTickWouldAndRunsOnce) {
  constexpr uint16_t EnterWord = 0x1C0D;
  std::atomic<int> ran = 0;
  host->SetDue(std::chrono::steady_clock::now() + 30ms, [&](machine::Machine& due) {
    ++ran;
    due.QueueScanCode(0x1C);
    due.QueueScanCode(0x9C);
  });
  std::vector<uint16_t> keys;
  std::thread user([&] {
    // A key typed once it has run (or, should the wait sleep through it, after five seconds).
    for (int i = 0; i < 500 && ran == 0; ++i) std::this_thread::sleep_for(10ms);
    pty.Type("k");
  });
  auto stop = StopOf([&] {
    keys.push_back(ReadKey(m));
    keys.push_back(ReadKey(m));
  });
  user.join();
  EXPECT_EQ(stop, std::nullopt) << "the wait did not sleep through the due moment";
  EXPECT_EQ(keys, (std::vector<uint16_t>{EnterWord, 0x256B}))
      << "what it gave came first, then the key typed";
  EXPECT_EQ(ran, 1);
}

TEST_F(TerminalHostTest, CtrlBackslashEndsTheSessionAtOnce) {
  struct Case {
    const char* bytes;
    const char* intent;
  };
  const Case cases[] = {
      {"\x1c", "the byte 1Ch of a legacy terminal"},
      {"\x1b[92;5u", "the kitty protocol's Ctrl-\\"},
      {"ab\x1c", "behind keys the guest has not read yet"},
  };
  for (const Case& c : cases) {
    pty.Type(c.bytes);
    EXPECT_EQ(StopOf([&] {
                for (;;) ReadKey(m);
              }),
              TerminalHost::StopKeyStatus)
        << c.intent;
    pty.Read();
  }
}

TEST_F(TerminalHostTest, KeysBehindTheSizeNoticeRingTheBellAndReachNothing) {
  pty.SetSize(70, 20);
  host->Draw(m);
  ASSERT_NE(pty.Read().find("needs a terminal of at least 80x25"), std::string::npos);
  pty.Type("x\x1b[200~pasted\x1b[201~");
  ASSERT_TRUE(pty.WaitForPendingInput(19));
  uint16_t key = 0;
  auto stop = StopOf([&] {
    m.Poll();
    EXPECT_EQ(Bells(pty.Read()), 2u) << "one for the key, one for the paste";
    pty.SetSize(80, 25);
    raise(SIGWINCH);
    std::this_thread::sleep_for(Terminal::FrameInterval * 2);
    m.Poll();  // the screen comes back
    pty.Type("y");
    key = ReadKey(m);
  });
  EXPECT_EQ(stop, std::nullopt);
  EXPECT_EQ(key, 0x1579) << "the first key the guest gets is the one typed once the screen is back";
}

// A terminal too small for the PC's screen never keeps the user in MORVEL: ESC and F1, which
// leave it, still reach the guest, behind the size notice and under the rows that fit alike.
TEST_F(TerminalHostTest, WhileTheTerminalIsTooSmallOnlyEscAndF1ReachTheGuest) {
  constexpr uint16_t F1Word = 0x3B00;
  struct Case {
    const char* bytes;
    uint16_t key;  // the first key the guest reads
    size_t bells;
    const char* intent;
  };
  const Case cases[] = {
      {"\x1b", EscWord, 0, "ESC reaches the guest"},
      {"\x1bOP", F1Word, 0, "so does F1"},
      {"q\x1b", EscWord, 1, "a letter rings and is dropped"},
      {"\r\x1bOP", F1Word, 1, "so is Enter"},
      {"\x1b[1;5P\x1b", EscWord, 1, "Ctrl-F1 is not F1"},
      {"\x1b[1;2P\x1bOP", F1Word, 1, "nor is Shift-F1"},
  };
  struct Size {
    TerminalSize size;
    const char* shows;
  };
  const Size sizes[] = {
      {{70, 20}, "MORVEL needs a terminal of at least 80x25; this one is 70x20"},
      {{80, 24}, "Rows 24-25 need a terminal of 80x25 (this one is 80x24); ESC or F1 leaves MORVEL"},
  };
  for (const Size& s : sizes) {
    pty.SetSize(uint16_t(s.size.columns), uint16_t(s.size.rows));
    host->Draw(m);
    ASSERT_NE(pty.Read().find(s.shows), std::string::npos) << s.shows;
    for (const Case& c : cases) {
      pty.Type(c.bytes);
      uint16_t key = 0;
      auto stop = StopOf([&] { key = ReadKey(m); });
      // The watchdog types its Ctrl-\ once: a key the guest never gets ends the test.
      ASSERT_EQ(stop, std::nullopt) << s.shows << ": " << c.intent;
      EXPECT_EQ(key, c.key) << s.shows << ": " << c.intent;
      EXPECT_EQ(Bells(pty.Read()), c.bells) << s.shows << ": " << c.intent;
    }
  }
}

TEST(TerminalHost, TheEndOfTheTerminalsInputEndsTheSessionAsAHangUpDoes) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  pid_t child = fork();
  if (child == 0) {
    pty.CloseMaster();  // the parent's copy is the terminal's only one
    alarm(10);          // a host that spins instead is killed, and the test fails
    std::string error;
    auto terminal = Terminal::Open(error, pty.Path());
    if (!terminal) _exit(98);
    machine::Machine m;
    bios::InstallBios(m);
    TerminalHost host(*terminal, DefaultSubstitute(), false);
    m.SetHost(&host);
    std::optional<int> stop = StopOf([&] {
      for (;;) ReadKey(m);
    });
    m.SetHost(nullptr);
    terminal.reset();
    _exit(stop.value_or(97));
  }
  std::this_thread::sleep_for(100ms);
  pty.Read();
  pty.CloseMaster();  // the terminal goes away; no SIGHUP reaches a process it does not control
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), TerminalHost::HangUpStatus);
}

TEST(TerminalHost, WhatTheTerminalOwesIsReadBeforeItIsGivenBack) {
  struct Case {
    std::string beforeTheEnd;  // typed while the guest runs
    std::string afterTheEnd;   // typed a moment after the run ended
    const char* intent;
  };
  const Case cases[] = {
      {"", std::string(LegacyAnswer), "a quick exit: the start-up query answered late"},
      {"\x1b[?15u\x1b[97u", "\x1b[97;1:3u" + std::string(LegacyAnswer),
       "kitty: the release of the key that ended the program comes after the end"},
  };
  for (const Case& c : cases) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    std::string error;
    auto terminal = Terminal::Open(error, pty.Path());
    ASSERT_TRUE(terminal) << error;
    machine::Machine m;
    bios::InstallBios(m);
    {
      TerminalHost host(*terminal, DefaultSubstitute(), false);
      m.SetHost(&host);
      if (!c.beforeTheEnd.empty()) {
        pty.Type(c.beforeTheEnd);
        EXPECT_EQ(ReadKey(m), 0x1E61) << c.intent;
      }
      m.SetHost(nullptr);
      std::thread late([&] {
        std::this_thread::sleep_for(100ms);
        pty.Type(c.afterTheEnd);
      });
      terminal.reset();
      late.join();
    }
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(pty.TakeInput(), "") << c.intent << ": nothing is left for the shell";
    std::string sent = pty.Read();
    EXPECT_NE(sent.find("\x1b[?1049l"), std::string::npos) << c.intent << ": the terminal was given back";
  }
}

// The output sent while the guest waits for a key for the given time.
std::string SentWhileWaiting(Pty& pty, machine::Machine& m, std::chrono::milliseconds wait) {
  std::string sent;
  std::thread user([&] {
    auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) sent += pty.Read(10);
    pty.Type("q");
  });
  ReadKey(m);
  user.join();
  return sent;
}

TEST_F(TerminalHostTest, BlinkingCellsBlinkWhileShownAndNothingIsSentWithoutThem) {
  constexpr machine::FarPtr FirstCell{0xB800, 0}, FirstAttribute{0xB800, 1};
  m.memory().SetByte(FirstCell, '*');
  m.memory().SetByte(FirstAttribute, 0x8E);  // yellow on black, blinking
  std::string blinking = SentWhileWaiting(pty, m, 1200ms);
  size_t frames = 0;
  for (size_t at = 0; (at = blinking.find("\x1b[?2026h", at)) != std::string::npos; ++at) ++frames;
  // The first frame, then a change of half every 250 ms.
  EXPECT_GE(frames, 4u) << "the first frame and at least three halves of the blink";
  EXPECT_NE(blinking.find("\x1b[1;1H\x1b[30m*"), std::string::npos) << "black on black: the hidden half";

  m.memory().SetByte(FirstAttribute, 0x0E);
  std::string still = SentWhileWaiting(pty, m, 800ms);
  frames = 0;
  for (size_t at = 0; (at = still.find("\x1b[?2026h", at)) != std::string::npos; ++at) ++frames;
  EXPECT_LE(frames, 1u) << "no blinking cell: no frame after the one without the blink";
}

TEST_F(TerminalHostTest, LettersBeyondAsciiReachTheGuestInCodePage437AndOneItLacksRingsTheBell) {
  struct Case {
    const char* intent;
    std::string bytes;
  };
  const std::string text = "M\xC3\xBCller \xE2\x82\xAC!";  // the euro sign has no code page 437 code
  const Case cases[] = {
      {"typed", text},
      {"pasted", std::string(PasteBegin) + text + std::string(PasteEnd)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    pty.Type(c.bytes);
    ASSERT_TRUE(pty.WaitForPendingInput(int(c.bytes.size())));
    std::vector<uint16_t> words;
    auto stop = StopOf([&] {
      while (words.size() < 8) words.push_back(ReadKey(m));
    });
    EXPECT_EQ(stop, std::nullopt);
    std::string got;
    for (uint16_t w : words) got += char(w & 0xFF);
    EXPECT_EQ(got, "M\x81ller !");
    EXPECT_EQ(words[1], 0x0081) << "typed as Alt and 1 2 9 on the keypad: scan code 0";
    EXPECT_EQ(Bells(pty.Read()), 1u) << "for the euro sign";
  }
}

}  // namespace
}  // namespace host
