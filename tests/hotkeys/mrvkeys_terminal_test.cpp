// MRVKEYS behind a real terminal: the terminal host over a pseudo-terminal, fed the bytes a
// terminal with the kitty keyboard protocol or a legacy one sends, in real time; and the real
// mrvkeys binary in tmux.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/keys/key_decoder.h"
#include "host/pty.h"
#include "host/terminal/terminal.h"
#include "host/terminal_host.h"
#include "hotkeys/mrvkeys_run.h"
#include "platform/dos/dos_fixture.h"
#include "support/tmux.h"

namespace {

using namespace std::chrono_literals;
using hotkeys_test::MrvkeysRun;

using host::testing::Pty;

// The terminal host, with a deadline after which the machine stops as when keys run out.
class DeadlineHost : public machine::HostLink {
 public:
  DeadlineHost(host::TerminalHost& inner, std::chrono::steady_clock::time_point deadline)
      : inner_(inner), deadline_(deadline) {}
  void Await(machine::Machine& m, machine::WaitKind kind) override {
    if (std::chrono::steady_clock::now() > deadline_) throw machine::MachineStop{3};
    inner_.Await(m, kind);
  }
  void Poll(machine::Machine& m) override { inner_.Poll(m); }
  void Delay(machine::Machine& m, uint32_t ms) override { inner_.Delay(m, ms); }
  void Bell() override { inner_.Bell(); }

 private:
  host::TerminalHost& inner_;
  std::chrono::steady_clock::time_point deadline_;
};

constexpr std::string_view KittyReply = "\x1b[?15u\x1b[?62;22c";  // flags 15 in force, then DA1
constexpr std::string_view CtrlDown = "\x1b[57442;5u";
constexpr std::string_view CtrlUp = "\x1b[57442;1:3u";
constexpr std::string_view AltDown = "\x1b[57443;7u";
constexpr std::string_view AltUp = "\x1b[57443;5:3u";
constexpr std::string_view ShiftDown = "\x1b[57441;6u";
constexpr std::string_view ShiftUp = "\x1b[57441;5:3u";
constexpr std::string_view ShiftDownUnderCtrlAlt = "\x1b[57441;8u";
constexpr std::string_view ShiftUpUnderCtrlAlt = "\x1b[57441;7:3u";
constexpr std::string_view KittyEnter = "\x1b[13u\x1b[13;1:3u";
constexpr std::string_view KittyY = "\x1b[121u\x1b[121;1:3u";

struct TerminalCase {
  const char* intent;
  std::vector<std::string_view> typed;  // each one read of the terminal, a moment apart
  const char* file;
};

TEST(MrvkeysTerminal, LoneModifiersAndChordsReachTheDialog) {
  const TerminalCase cases[] = {
      {"kitty protocol: Ctrl pressed alone, then left Shift alone, then Enter",
       {KittyReply, CtrlDown, ShiftDown, ShiftUp, CtrlUp, KittyEnter, KittyY},
       "042A\r\nCTRL-Left Shift\r\n"},
      {"kitty protocol: Ctrl and Alt held, then left Shift, which no legacy terminal can give",
       {KittyReply, CtrlDown, AltDown, ShiftDownUnderCtrlAlt, ShiftUpUnderCtrlAlt, AltUp, CtrlUp, KittyY},
       "0C2A\r\nCTRL-ALT-Left Shift\r\n"},
      {"legacy: Alt-K as ESC k is Alt held, then K", {"\x1bk", "\r", "y"}, "0825\r\nALT-K\r\n"},
      {"legacy: Ctrl-Alt-Q at once is Ctrl, then Alt, then Q, each seen by the dialog",
       {"\x1b\x11", "y"},
       "0C10\r\nCTRL-ALT-Q\r\n"},
      {"legacy: the substitute key Ctrl-] gives Ctrl, then left Shift",
       {"\x1d", "\r", "y"},
       "042A\r\nCTRL-Left Shift\r\n"},
  };
  for (const TerminalCase& c : cases) {
    SCOPED_TRACE(c.intent);
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    pty.SetSize(80, 25);
    std::string error;
    std::unique_ptr<host::Terminal> terminal = host::Terminal::Open(error, pty.Path());
    ASSERT_TRUE(terminal) << error;
    host::TerminalHost terminalHost(*terminal, host::DefaultSubstitute(), false);
    DeadlineHost deadline(terminalHost, std::chrono::steady_clock::now() + 10s);

    std::atomic<bool> done = false;
    std::thread user([&] {
      pty.Drain(200ms);
      for (std::string_view bytes : c.typed) {
        pty.Type(bytes);
        pty.Drain(120ms);
      }
      while (!done) pty.Drain(20ms);
    });
    MrvkeysRun run;
    int status = run.Run(deadline);
    done = true;
    user.join();
    terminal.reset();
    EXPECT_EQ(status, 0) << run.LastScreen();
    EXPECT_EQ(run.File(), c.file) << run.LastScreen();
  }
}

struct TmuxCase {
  const char* intent;
  const char* key;     // as tmux send-keys names it
  const char* second;  // what the second prompt shows then
  const char* file;
};

TEST(MrvkeysTerminal, TheBinaryInTmuxTakesChordsAndTheSubstituteKey) {
  if (!testing_support::Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  const TmuxCase cases[] = {
      {"Alt-K: ALT, then K", "M-k", "SECOND key in your HotKey sequence: K", "0825\r\nALT-K\r\n"},
      {"Ctrl-]: the default chord, CTRL then left Shift", "C-]",
       "SECOND key in your HotKey sequence: Left Shift", "042A\r\nCTRL-Left Shift\r\n"},
  };
  for (const TmuxCase& c : cases) {
    SCOPED_TRACE(c.intent);
    dos_test::TempFolder drive;
    testing_support::Tmux tmux(90, 30);
    tmux.Start(MORVEL_BINARY_DIR "/mrvkeys --drive-c " + drive.path().string() +
               "; echo EXITED $?; sleep 30");
    ASSERT_TRUE(tmux.WaitFor("Please press your SHIFT key:")) << tmux.Capture();
    tmux.Send(c.key);
    ASSERT_TRUE(tmux.WaitFor(c.second)) << tmux.Capture();
    tmux.Send("Enter");
    ASSERT_TRUE(tmux.WaitFor("Is this correct? <y/n>")) << tmux.Capture();
    tmux.Send("y");
    ASSERT_TRUE(tmux.WaitFor("EXITED 0")) << tmux.Capture();
    EXPECT_EQ(dos_test::ReadHostFile(drive.path() / hotkeys_test::HotkeyFile), c.file);
  }
}

}  // namespace
