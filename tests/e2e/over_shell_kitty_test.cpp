// The real morvel binary over a shell in a terminal that speaks the kitty keyboard protocol
// (this test is that terminal, on a pty): every key comes as a report of its press and release,
// and the shell, which asked for nothing, gets the bytes a legacy terminal sends; once it pushes
// flags of its own, it gets the reports those flags ask for. Left Ctrl and then left Shift,
// pressed for real, pop the main screen up; the keyboard protocol requests of the shell never
// reach the terminal, and the terminal's answers to the host's query never reach the shell,
// however late they come and however they are cut.
//
// The shell is a recorder: its terminal raw, it keeps every byte it reads in a file, so what it
// was given is checked byte for byte, whatever a line editor would have made of it. The same
// harness answers as a terminal without the kitty protocol, for what a legacy terminal sends:
// mouse and focus reports made on the pop-up, bursts of typed text, Ctrl-\ and the end key.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/dos_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* Prompt = "SH$ ";
constexpr const char* HostQuery = "\x1b[?u\x1b[c";            // the flags in force, then DA1
constexpr const char* KittyAnswer = "\x1b[?15u\x1b[?62;22c";  // flags 15 pushed, a VT220
constexpr const char* LegacyAnswer = "\x1b[?62;22c";          // DA1 alone: no kitty protocol
constexpr const char* PopUpShown = "Active Event File";       // the main screen's title
constexpr const char* PopUpGone = "\x1b[?1049l";              // the alternate screen left
constexpr std::chrono::milliseconds PieceGap{150};            // longer than the escape timeout

// How the terminal answers the host's query: in these pieces, PieceGap apart, as soon as it
// is asked or only once the shell has shown its prompt.
struct Answer {
  std::vector<std::string> pieces{KittyAnswer};
  bool afterPrompt = false;
};

// A shell command that keeps what it reads: after each prompt it prints (a printf format), so
// many bytes into the file read0, read1, ... (its terminal raw, without echo); then it ends
// with `status`.
std::string Recorder(const std::filesystem::path& folder,
                     const std::vector<std::pair<std::string, int>>& steps, int status) {
  std::string script = "stty raw -echo";
  for (size_t i = 0; i < steps.size(); ++i) {
    std::string file = (folder / ("read" + std::to_string(i))).string();
    script += "; printf '" + steps[i].first + "'; dd bs=1 count=" + std::to_string(steps[i].second) +
              " of=" + file + " status=none";
  }
  return script + "; exit " + std::to_string(status);
}

class KittyTerminal {
 public:
  KittyTerminal(const std::string& drive, const std::string& shellCommand, Answer answer = {})
      : answer_(std::move(answer)) {
    winsize size{};
    size.ws_row = 30;
    size.ws_col = 90;
    child_ = forkpty(&master_, nullptr, nullptr, &size);
    if (child_ == 0) {
      setenv("TERM", "xterm-kitty", 1);
      execl(MORVEL_BINARY_DIR "/morvel", "morvel", "--over-shell", "--shell-command", shellCommand.c_str(),
            "--date", "1993-03-15", "--drive-c", drive.c_str(), nullptr);
      _exit(127);
    }
  }
  ~KittyTerminal() {
    if (child_ > 0 && !ended_) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }

  // Reads until `text` has been sent since the last Take, answering the host's query as the
  // Answer says.
  bool WaitFor(const std::string& text, int timeoutMs = 5000) {
    auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (seen_.find(text) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, int(left)) <= 0) continue;
      char buf[4096];
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) return seen_.find(text) != std::string::npos;
      seen_.append(buf, size_t(n));
      all_.append(buf, size_t(n));
      bool asked = all_.find(HostQuery) != std::string::npos;
      if (!answered_ && asked && (!answer_.afterPrompt || all_.find(Prompt) != std::string::npos)) {
        for (size_t i = 0; i < answer_.pieces.size(); ++i) {
          if (i > 0) std::this_thread::sleep_for(PieceGap);
          Send(answer_.pieces[i]);
        }
        answered_ = true;
      }
    }
    return true;
  }
  void Take() { seen_.clear(); }
  void Send(const std::string& bytes) {
    [[maybe_unused]] ssize_t w = ::write(master_, bytes.data(), bytes.size());
  }
  // A key's press and release as kitty reports them under flags 15.
  void Key(int code, int mods = 1) {
    std::string m = std::to_string(mods);
    Send("\x1b[" + std::to_string(code) + (mods == 1 ? "" : ";" + m) + "u");
    Send("\x1b[" + std::to_string(code) + ";" + m + ":3u");
  }
  void Text(const std::string& text) {
    for (char c : text) Key(static_cast<unsigned char>(c));
  }
  int Status() {
    int status = 0;
    waitpid(child_, &status, 0);
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& All() const { return all_; }

 private:
  Answer answer_;
  int master_ = -1;
  pid_t child_ = -1;
  bool answered_ = false;
  bool ended_ = false;
  std::string seen_, all_;
};

// What the recorder read after its prompt number `step`, shown with its control bytes.
std::string Read(const std::filesystem::path& folder, int step) {
  std::filesystem::path file = folder / ("read" + std::to_string(step));
  return std::filesystem::exists(file) ? dos_test::ReadHostFile(file) : "(nothing yet)";
}

std::string Visible(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

constexpr int Enter = 13;
constexpr int Escape = 27;
constexpr int LeftShift = 57441;
constexpr int LeftCtrl = 57442;
constexpr int LeftAlt = 57443;
constexpr int Shift = 2, Ctrl = 5;

TEST(OverShellKitty, KeysReachALegacyShellAsALegacyTerminalSendsThem) {
  dos_test::TempFolder drive, records;
  dos_test::WriteHostFile(drive.path() / "COMEVENT", "14 \r\n03/15/1993\r\nMon Dentist\r\n");
  // Its own push and pop of the protocol come with the prompts that follow.
  const std::string typed =
      "echo junk\x15"
      "echo Ab-ok\r";
  const std::string pushed = std::string("a\x1b[117;5u\x1b[27uA\r");
  const std::string after = "z\r";
  std::string shell = Recorder(records.path(),
                               {{Prompt, int(typed.size())},
                                {"\\033[>1uPUSHED\\r\\n", int(pushed.size())},
                                {"\\033[<uPOPPED\\r\\n", int(after.size())}},
                               4);
  KittyTerminal t(drive.path().string(), shell);
  auto reads = [&] {
    return "read: [" + Visible(Read(records.path(), 0)) + "] [" + Visible(Read(records.path(), 1)) + "] [" +
           Visible(Read(records.path(), 2)) + "]\nthe terminal was sent: " + Visible(t.All());
  };
  ASSERT_TRUE(t.WaitFor(Prompt)) << reads();

  // Letters, shifted ones, Ctrl-U as its control byte, Enter as CR; a burst faster than the
  // PC's keyboard buffer takes, which the shell gets whole all the same.
  t.Text("echo junk");
  t.Key('u', Ctrl);
  t.Text("echo ");
  t.Key('a', Shift);
  t.Text("b-ok");
  t.Key(Enter);
  ASSERT_TRUE(t.WaitFor("PUSHED")) << reads();
  EXPECT_EQ(Visible(Read(records.path(), 0)), Visible(typed));
  EXPECT_EQ(t.All().find("\x1b[>1uPUSHED"), std::string::npos) << "the shell's push reached the terminal";

  // Under the shell's own flags (1: disambiguate), Ctrl and Esc keys come as reports; text
  // and Enter do not; no release is reported.
  t.Take();
  t.Key('a');
  t.Key('u', Ctrl);
  t.Key(Escape);
  t.Key('a', Shift);
  t.Key(Enter);
  ASSERT_TRUE(t.WaitFor("POPPED")) << reads();
  EXPECT_EQ(Visible(Read(records.path(), 1)), Visible(pushed));
  EXPECT_EQ(t.All().find("\x1b[<uPOPPED"), std::string::npos) << "the shell's pop reached the terminal";

  // Left Ctrl held, then left Shift: MORVEL's hot key, pressed for real.
  t.Take();
  t.Send("\x1b[" + std::to_string(LeftCtrl) + ";5u");
  t.Send("\x1b[" + std::to_string(LeftShift) + ";6u");
  t.Send("\x1b[" + std::to_string(LeftShift) + ";6:3u");
  t.Send("\x1b[" + std::to_string(LeftCtrl) + ";1:3u");
  ASSERT_TRUE(t.WaitFor("Dentist")) << reads();  // the main screen, drawn word by word
  t.Take();
  t.Key(Escape);
  ASSERT_TRUE(t.WaitFor("\x1b[?1049l")) << reads();

  // Neither the hot key nor the pop-up's Esc reached the shell: it reads what is typed next.
  t.Take();
  t.Text("z");
  t.Key(Enter);
  ASSERT_TRUE(t.WaitFor("MORVEL Unloaded")) << reads();
  EXPECT_EQ(Visible(Read(records.path(), 2)), Visible(after));
  EXPECT_EQ(t.Status(), 4);
}

TEST(OverShellKitty, TheTerminalsAnswerToTheHostNeverReachesTheShell) {
  struct Case {
    Answer answer;
    const char* intent;
  };
  const std::vector<Case> cases = {
      {{}, "whole, at once, as kitty answers"},
      {{.afterPrompt = true}, "whole, once the shell runs"},
      {{{"\x1b[?1", "5u\x1b[?62;22c"}, true}, "cut inside the kitty flags"},
      {{{"\x1b", "[?15u\x1b[?62;22c"}, true}, "cut after its first ESC"},
      {{{"\x1b[?15u\x1b[?62", ";22c"}, true}, "cut inside the device attributes"},
      {{{"\x1b[?1", "5u\x1b[?62;22c"}, false}, "cut, while the PC starts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    dos_test::TempFolder drive, records;
    const std::string typed = "ab\r";
    KittyTerminal t(drive.path().string(), Recorder(records.path(), {{Prompt, int(typed.size())}}, 0),
                    c.answer);
    ASSERT_TRUE(t.WaitFor(Prompt)) << Visible(t.All());
    // Typed once the terminal has answered all: in the pty, the keys come after the answer.
    t.Text("ab");
    t.Key(Enter);
    ASSERT_TRUE(t.WaitFor("MORVEL Unloaded")) << "read: [" << Visible(Read(records.path(), 0)) << "]\n"
                                              << Visible(t.All());
    EXPECT_EQ(Visible(Read(records.path(), 0)), Visible(typed));
    EXPECT_EQ(t.Status(), 0);
  }
}

// Under the install lines the host names the key that pops MORVEL up in this terminal: where
// the modifiers pressed alone are reported, the hot key itself; elsewhere the substitute key.
TEST(OverShellKitty, TheLineUnderTheInstallLinesNamesThePopUpKeyOfThisTerminal) {
  struct Case {
    Answer answer;
    std::string key;
    const char* intent;
  } cases[] = {
      {{{KittyAnswer}}, "Ctrl-Left Shift", "the kitty protocol: the hot key itself"},
      {{{LegacyAnswer}}, "Ctrl-]", "a legacy terminal: the substitute key"},
  };
  for (const Case& c : cases) {
    dos_test::TempFolder drive, records;
    dos_test::WriteHostFile(drive.path() / "COMEVENT", "14 \r\n03/15/1993\r\nMon Dentist\r\n");
    KittyTerminal t(drive.path().string(), Recorder(records.path(), {}, 0), c.answer);
    EXPECT_TRUE(
        t.WaitFor("\r\nmorvel: in this terminal " + c.key + " pops MORVEL up; `exit` ends the session.\r\n"))
        << c.intent << ": " << Visible(t.All());
    ASSERT_TRUE(t.WaitFor("MORVEL Unloaded")) << c.intent << ": " << Visible(t.All());
    EXPECT_EQ(t.Status(), 0) << c.intent;
  }
}

// Mouse reports and focus reports made while the pop-up is up belong to the PC's screen, not
// to the program under it (vim with `set mouse=a` would move its cursor, mc would press the
// button under the click); a paste goes to the PC as typed keys. The shell's answers still reach
// it, and a shell that asked for focus reports is told, once the pop-up is gone, of a focus
// that changed meanwhile.
TEST(OverShellLegacy, InputMadeOnThePopUpNeverReachesTheShell) {
  dos_test::TempFolder drive, records;
  dos_test::WriteHostFile(drive.path() / "COMEVENT", "14 \r\n03/15/1993\r\nMon Dentist\r\n");
  const std::string answer = "\x1b[12;40R";  // a cursor position report the shell asked for
  const std::string expected = answer + "\x1b[O" + "z\r";
  KittyTerminal t(drive.path().string(),
                  Recorder(records.path(), {{"\\033[?1004hSH$ ", int(expected.size())}}, 0),
                  {{LegacyAnswer}});
  ASSERT_TRUE(t.WaitFor(Prompt)) << Visible(t.All());
  t.Send("\x1d");  // the substitute key: the hot key
  ASSERT_TRUE(t.WaitFor("Dentist")) << Visible(t.All());
  t.Take();
  t.Send("\x1b[<0;10;5M\x1b[<0;10;5m");  // a click, SGR
  t.Send("\x1b[<65;10;5M");              // a wheel turn
  t.Send("\x1b[M !!\x1b[M#!!");          // a click, X10
  t.Send("\x1b[32;10;5M");               // a click, urxvt
  t.Send("\x1b[200~pasted\x1b[201~");
  t.Send(answer);
  t.Send("\x1b[O\x1b[I\x1b[O");  // the terminal ends up without the focus
  std::this_thread::sleep_for(PieceGap);
  t.Send("\x1b");
  ASSERT_TRUE(t.WaitFor(PopUpGone)) << Visible(t.All());
  t.Send("z\r");
  ASSERT_TRUE(t.WaitFor("MORVEL Unloaded")) << "read: [" << Visible(Read(records.path(), 0)) << "]";
  EXPECT_EQ(Visible(Read(records.path(), 0)), Visible(expected));
  EXPECT_EQ(t.Status(), 0);
}

// What is typed reaches the shell whole, as typed, and no bell rings; the hot key typed right
// after it still pops MORVEL up:
// - an input method's commit or a barcode scanner types faster than the PC's keyboard buffer
//   takes;
// - letters beyond ASCII go to the shell in UTF-8, the euro sign too, which the PC has no code
//   for; the machine is given the others as Alt and their codes on the keypad.
TEST(OverShellLegacy, TypedTextReachesTheShellWholeAndTheHotKeyAfterItStillPopsUp) {
  std::string burst;
  while (burst.size() < 75) burst += "Scan-4006381333931 ";
  burst.resize(75);
  struct Case {
    const char* intent;
    std::string typed;
  };
  const Case cases[] = {
      {"a burst", burst},
      {"letters beyond ASCII",
       "Dr. M\xC3\xBCller, caf\xC3\xA9 \xE2\x82\xAC"
       "5 \xC2\xA3"},
  };
  for (const Case& c : cases) {
    dos_test::TempFolder drive, records;
    dos_test::WriteHostFile(drive.path() / "COMEVENT", "14 \r\n03/15/1993\r\nMon Dentist\r\n");
    KittyTerminal t(drive.path().string(),
                    Recorder(records.path(), {{Prompt, int(c.typed.size())}, {"AFTER\\r\\n", 2}}, 0),
                    {{LegacyAnswer}});
    ASSERT_TRUE(t.WaitFor(Prompt)) << c.intent << ": " << Visible(t.All());
    t.Take();
    t.Send(c.typed);
    t.Send("\x1d");
    ASSERT_TRUE(t.WaitFor("Dentist")) << c.intent << ": " << Visible(t.All());
    t.Send("\x1b");
    // The shell may have read the text before the pop-up came: its next prompt is then seen
    // already, and what is typed must wait for the pop-up to go.
    ASSERT_TRUE(t.WaitFor(PopUpGone)) << c.intent << ": " << Visible(t.All());
    ASSERT_TRUE(t.WaitFor("AFTER")) << c.intent << ": read [" << Visible(Read(records.path(), 0)) << "]";
    t.Send("z\r");
    ASSERT_TRUE(t.WaitFor("MORVEL Unloaded"))
        << c.intent << ": read [" << Visible(Read(records.path(), 1)) << "]";
    EXPECT_EQ(Visible(Read(records.path(), 0)), Visible(c.typed)) << c.intent;
    EXPECT_EQ(Visible(Read(records.path(), 1)), "z\\x0d")
        << c.intent << ": the hot key never reached the shell";
    EXPECT_EQ(t.All().find('\a'), std::string::npos) << c.intent << ": " << Visible(t.All());
    EXPECT_EQ(t.Status(), 0) << c.intent;
  }
}

// Ctrl-\ quits the shell's job, as it does without MORVEL; so Ctrl-Alt-Del restarts no PC while
// the shell has the terminal. The host's end key is the substitute key, then Ctrl-\; the
// substitute key alone is still the hot key, and in the pop-up Ctrl-Alt-Del restarts the PC.
TEST(OverShellLegacy, CtrlBackslashIsTheShellsAndTheEndKeyIsCtrlBracketThenCtrlBackslash) {
  struct Case {
    std::string endKey;
    std::string inPopUp;  // typed once the pop-up is up
    int status;
    const char* intent;
  };
  const std::vector<Case> cases = {
      {"\x1d\x1c", "", 131, "Ctrl-] then Ctrl-\\ ends the session"},
      {"\x1d", "\x1b[3;7~", 71, "Ctrl-] pops MORVEL up, where Ctrl-Alt-Del restarts the PC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    dos_test::TempFolder drive, records;
    dos_test::WriteHostFile(drive.path() / "COMEVENT", "14 \r\n03/15/1993\r\nMon Dentist\r\n");
    const std::string ctrlAltDel = "\x1b[3;7~";
    KittyTerminal t(
        drive.path().string(),
        Recorder(records.path(), {{Prompt, 1}, {"QUIT\\r\\n", int(ctrlAltDel.size())}, {"DEL\\r\\n", 99}}, 0),
        {{LegacyAnswer}});
    ASSERT_TRUE(t.WaitFor(Prompt)) << Visible(t.All());
    t.Send("\x1c");
    ASSERT_TRUE(t.WaitFor("QUIT")) << "read: [" << Visible(Read(records.path(), 0)) << "]";
    EXPECT_EQ(Visible(Read(records.path(), 0)), "\\x1c");
    t.Send(ctrlAltDel);
    ASSERT_TRUE(t.WaitFor("DEL")) << "read: [" << Visible(Read(records.path(), 1)) << "]";
    EXPECT_EQ(Visible(Read(records.path(), 1)), Visible(ctrlAltDel));
    t.Take();
    t.Send(c.endKey);
    if (!c.inPopUp.empty()) {
      ASSERT_TRUE(t.WaitFor("Dentist")) << Visible(t.All());
      t.Send(c.inPopUp);
    }
    EXPECT_EQ(t.Status(), c.status);
  }
}

// In kitty, Ctrl+Shift+V is the terminal's paste: Ctrl and Shift go down, the clipboard's text
// comes instead of V, and they come up. That is no hot key: the shell gets the paste, and
// MORVEL stays where it is. Under the shell's own flags, Ctrl-\ comes as the protocol encodes it.
// The hot key pressed for real still pops up, and none of it reaches a shell that asked for
// every key's press and release.
TEST(OverShellKitty, ACtrlShiftShortcutIsTheShellsAndTheHotKeyStillPopsUp) {
  dos_test::TempFolder drive, records;
  dos_test::WriteHostFile(drive.path() / "COMEVENT", "14 \r\n03/15/1993\r\nMon Dentist\r\n");
  const std::string pasted = "clip text";
  const std::string afterPaste = pasted + "z\r";
  const std::string pushed = "\x1b[92;5u\x1b[3;7~";  // Ctrl-\ and Ctrl-Alt-Del under flags 1
  const std::string allKeys = "\x1b[121u\x1b[121;1:3u\x1b[13u\x1b[13;1:3u";  // y, Enter under flags 11
  std::string shell = Recorder(records.path(),
                               {{Prompt, int(afterPaste.size())},
                                {"\\033[>1uPUSHED\\r\\n", int(pushed.size())},
                                {"\\033[<u\\033[>11uDONE\\r\\n", int(allKeys.size())}},
                               0);
  KittyTerminal t(drive.path().string(), shell);
  auto reads = [&] {
    return "read: [" + Visible(Read(records.path(), 0)) + "] [" + Visible(Read(records.path(), 1)) + "] [" +
           Visible(Read(records.path(), 2)) + "]";
  };
  ASSERT_TRUE(t.WaitFor(Prompt)) << reads();
  t.Take();
  t.Send("\x1b[" + std::to_string(LeftCtrl) + ";5u");
  t.Send("\x1b[" + std::to_string(LeftShift) + ";6u");
  t.Send("\x1b[200~" + pasted + "\x1b[201~");
  t.Send("\x1b[" + std::to_string(LeftShift) + ";6:3u");
  t.Send("\x1b[" + std::to_string(LeftCtrl) + ";1:3u");
  t.Text("z");
  t.Key(Enter);
  ASSERT_TRUE(t.WaitFor("PUSHED")) << reads();
  EXPECT_EQ(Visible(Read(records.path(), 0)), Visible(afterPaste));
  EXPECT_EQ(t.All().find(PopUpShown), std::string::npos) << "MORVEL popped up";

  // Ctrl held, then Alt, then Del: the shell's, which asked for the protocol's disambiguation.
  t.Key('\\', Ctrl);
  t.Send("\x1b[" + std::to_string(LeftCtrl) + ";5u");
  t.Send("\x1b[" + std::to_string(LeftAlt) + ";7u");
  t.Send("\x1b[3;7~");
  t.Send("\x1b[3;7:3~");
  t.Send("\x1b[" + std::to_string(LeftAlt) + ";5:3u");
  t.Send("\x1b[" + std::to_string(LeftCtrl) + ";1:3u");
  ASSERT_TRUE(t.WaitFor("DONE")) << reads();
  EXPECT_EQ(Visible(Read(records.path(), 1)), Visible(pushed));

  // Left Ctrl held, then left Shift, both up with nothing between: the hot key.
  t.Send("\x1b[" + std::to_string(LeftCtrl) + ";5u");
  t.Send("\x1b[" + std::to_string(LeftShift) + ";6u");
  t.Send("\x1b[" + std::to_string(LeftShift) + ";6:3u");
  t.Send("\x1b[" + std::to_string(LeftCtrl) + ";1:3u");
  ASSERT_TRUE(t.WaitFor("Dentist")) << reads();
  t.Take();
  t.Send("\x1b[27u\x1b[27;1:3u");  // Esc's press and release, at once
  ASSERT_TRUE(t.WaitFor(PopUpGone)) << reads();
  t.Text("y");
  t.Key(Enter);
  ASSERT_TRUE(t.WaitFor("MORVEL Unloaded")) << reads();
  EXPECT_EQ(Visible(Read(records.path(), 2)), Visible(allKeys));
  EXPECT_EQ(t.Status(), 0);
}

}  // namespace
