#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/frame.h"
#include "host/key_decoder.h"
#include "host/paced_queue.h"
#include "host/shell_output.h"
#include "host/shell_process.h"
#include "host/shell_screen.h"
#include "host/shell_stand_in.h"
#include "host/terminal.h"

namespace host {

// The user's own shell in the terminal while MORVEL stays resident on the machine. The shell's
// output goes straight to the terminal (its keyboard-protocol requests kept back and answered
// here); the user's keys go to the machine's keyboard and, unless a hook in front of the BIOS
// took one (the resident kernel's hot key), on to the shell, in the encoding it asked for. In
// the PC a stand-in program waits for keys in the shell's place.
//
// A pop-up is told from the machine alone: the PC's screen no longer is what the stand-in left
// on it. While it is up, the terminal shows the PC's screen, keys go to the machine only, and
// the shell's output is held; when the PC's screen is back, so is the shell's (the terminal
// puts its normal screen back itself; a full-screen program's alternate screen is drawn again
// from a model of it), and the output held follows.
// A key as the shell asked to be sent keys: the kitty protocol's report under the flags it
// pushed, else the bytes a legacy terminal sends.
std::string ShellKeyBytes(const KeyEvent& e, const ShellOutputFilter& shellModes);

class ShellPassthrough : public StandInLink {
 public:
  // How much of the shell's output is held during a pop-up before the shell is made to wait.
  static constexpr size_t HoldLimit = size_t(4) << 20;
  // What one look at the shell reads at most, so keys and ticks are never kept waiting long.
  static constexpr size_t ReadLimit = size_t(256) << 10;

  ShellPassthrough(Terminal& terminal, std::optional<std::string> shellCommand);

  // --- The stand-in's side.
  void Started(machine::Machine& m, bool stayedResident) override;
  std::optional<int> ShellEnded(machine::Machine& m) override;

  // --- The host's side.
  // The shell runs and the terminal is its own (not yet ended, MORVEL resident).
  bool Active() const { return shell_ != nullptr && !finished_; }
  bool PopupShown() const { return popupShown_; }
  // Whether the PC's screen may be drawn now: during a pop-up, and before the shell starts
  // (a start that asks something); never while the shell has the terminal or after its end.
  // Before the shell, the first draw shows the PC's screen.
  bool PcScreenDrawn();
  // The pty to wait on, and whether to wait for it to take input too; -1 when not active or
  // once the shell's side is closed (a hung-up pty is always ready).
  int Fd() const { return Active() && !outputEnded_ ? shell_->Fd() : -1; }
  bool WantsOutput() const { return held_.size() < HoldLimit; }
  bool WantsToWrite() const { return Active() && shell_->InputWaiting(); }
  // The pty is readable (or hung up): what the shell wrote goes on.
  void ReadShell();
  void WriteShell() { shell_->FlushInput(); }

  // The terminal's input outside a pop-up. Keys are given to the machine by `give(event, tag)`,
  // which queues their scan codes tagged (tag 0: untagged) and says whether it queued any;
  // what is not a key goes to the shell in turn.
  template <typename Give>
  void TakeInput(const std::vector<DecodedInput>& input, bool kittyTerminal, Give give);
  // During a pop-up: what the shell asked for still reaches it (answers to its queries).
  void TakeInputDuringPopup(const DecodedInput& input);
  // The machine has taken scan codes (Released): the keys whose make codes the BIOS saw go to
  // the shell, those a hook swallowed do not.
  void Settle(machine::Machine& m, std::vector<PacedQueue::Released> released);
  // The PC's screen now (looked at only while the shell runs): a pop-up begins when it differs
  // from the stand-in's, and ends when it is that again. True when the PC's screen must be
  // drawn from scratch.
  bool Watch(const machine::Machine& m);
  void Resize(TerminalSize size);

  bool ShellStarted() const { return shell_ != nullptr; }
  // The PC's screen as the stand-in left it when the shell started; what it showed was printed
  // on the terminal's normal screen then.
  const Frame& StandInScreen() const { return standIn_; }

 private:
  struct Forward {
    uint64_t tag = 0;  // 0: nothing to wait for
    std::string bytes;
    std::vector<uint64_t> makeSerials{};
    int queued = 0;  // the events queued for the machine under its tag whose last group has not gone
  };

  void ToShell(std::string bytes);
  // privateModes: the bytes set DEC private modes, which the model follows on either screen.
  void ShowOutput(std::string_view bytes, bool privateModes);
  void EndPopup();

  Terminal& terminal_;
  std::optional<std::string> shellCommand_;
  std::unique_ptr<ShellProcess> shell_;
  std::unique_ptr<ShellScreen> model_;
  ShellOutputFilter filter_;
  Frame standIn_;  // the PC's screen as the stand-in left it
  bool popupShown_ = false;
  bool startShown_ = false;  // the PC's screen is shown before the shell has started
  bool shellOnAlternate_ = false;  // when the pop-up came up
  bool outputEnded_ = false;
  bool finished_ = false;
  std::string held_;
  bool heldPrivateModes_ = false;
  std::deque<Forward> forwards_;
  uint64_t nextTag_ = 1;
};

template <typename Give>
void ShellPassthrough::TakeInput(const std::vector<DecodedInput>& input, bool kittyTerminal, Give give) {
  for (const DecodedInput& in : input) {
    switch (in.kind) {
      case DecodedInput::Kind::Keys: {
        // Typed text comes a byte a key, and each key goes (or not) alone; a sequence goes
        // whole, or not at all when a hook took any of its keys (the substitute key's chord).
        bool byteAKey = !kittyTerminal && in.keys.size() == in.bytes.size();
        for (size_t i = 0; i < in.keys.size(); ++i) {
          if (byteAKey || i == 0) forwards_.push_back({nextTag_++, byteAKey ? in.bytes.substr(i, 1) : std::string()});
          Forward& f = forwards_.back();
          // The substitute key goes as itself, not as the chord it stands for.
          if (kittyTerminal && !in.substituted) f.bytes += ShellKeyBytes(in.keys[i], filter_);
          if (give(in.keys[i], f.tag)) ++f.queued;
        }
        if (!byteAKey && !kittyTerminal && !in.keys.empty()) forwards_.back().bytes = in.bytes;
        if (kittyTerminal && in.substituted && !in.keys.empty()) forwards_.back().bytes = ShellKeyBytes(*in.substituted, filter_);
        break;
      }
      case DecodedInput::Kind::Paste: {
        // Marked as a paste only for a shell that asked for that.
        bool marked = filter_.BracketedPaste();
        forwards_.push_back({0, (marked && in.pasteBegins ? "\x1b[200~" : "") + in.bytes +
                                    (marked && in.pasteEnds ? "\x1b[201~" : "")});
        break;
      }
      case DecodedInput::Kind::FocusIn:
      case DecodedInput::Kind::FocusOut:
        for (const KeyEvent& e : in.keys) give(e, 0);
        if (filter_.FocusReports()) forwards_.push_back({0, in.bytes});
        break;
      case DecodedInput::Kind::HostReply:
        break;
      case DecodedInput::Kind::Other:
        forwards_.push_back({0, in.bytes});
        break;
    }
  }
}

}  // namespace host
