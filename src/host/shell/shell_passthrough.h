#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/guest/shell_stand_in.h"
#include "host/keys/key_decoder.h"
#include "host/keys/modifier_chord.h"
#include "host/keys/paced_queue.h"
#include "host/shell/shell_output.h"
#include "host/shell/shell_process.h"
#include "host/shell/shell_screen.h"
#include "host/shell/shell_terminal.h"
#include "host/terminal/escape_sequences.h"
#include "host/terminal/frame.h"
#include "host/terminal/terminal.h"

namespace host {

// A key as the shell asked to be sent keys: the kitty protocol's report under the flags it
// pushed, else the bytes a legacy terminal sends.
std::string ShellKeyBytes(const KeyEvent& e, const ShellOutputFilter& shellModes);

// The user's own shell in the terminal while MORVEL stays resident on the machine. The shell's
// output goes straight to the terminal (its keyboard-protocol requests kept back and answered
// here); the user's keys go to the machine's keyboard and, unless a hook in front of the BIOS
// took one (the resident kernel's hot key), on to the shell, in the encoding it asked for; the
// machine is given them for that hook's sake only, and never what would make a hot key of
// modifiers alone out of a shortcut (see ModifierChord). In the PC a stand-in program waits for
// keys in the shell's place.
//
// A pop-up is told from the machine alone: the PC's screen no longer is what the stand-in left
// on it. While it is up, the terminal shows the PC's screen, keys go to the machine only, and
// the shell's output is held; when the PC's screen is back, so is the shell's (the terminal
// puts its normal screen back itself; a full-screen program's alternate screen is drawn again
// from a model of it), and the output held follows.
class ShellPassthrough : public StandInLink {
 public:
  // How much of the shell's output is held during a pop-up before the shell is made to wait.
  static constexpr size_t HoldLimit = size_t(4) << 20;
  // What one look at the shell reads at most, so keys and ticks are never kept waiting long:
  // a few of the pty's reads. The terminal is written each piece at once, so that it always
  // has the next to show while the pty's are read (gathering 256 KB before a write left tmux
  // idle for a good part of each, and a long `cat` took half as long again as in the terminal alone).
  static constexpr size_t ReadLimit = size_t(16) << 10;

  // readLimit: what one look reads at most in place of ReadLimit. A pty may hold as little as
  // 8 KB (what it holds depends on how the shell's writes fall), so a shell's end that leaves
  // more than one look's worth in its pty is made sure of only with looks smaller than that.
  explicit ShellPassthrough(Terminal& terminal, std::optional<std::string> shellCommand,
                            size_t readLimit = ReadLimit);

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
  // The pty is readable (or hung up): what the shell wrote goes on. How many bytes it read.
  size_t ReadShell();
  void WriteShell() { shell_->FlushInput(); }

  // The terminal's input outside a pop-up. Keys are given to the machine by
  // `give(event, tag, chord)`, which queues their scan codes tagged (tag 0: untagged) and says
  // whether it queued any; chord: the event belongs to a chord of modifiers the machine may
  // see whole (see ModifierChord and MachineTakes). What is not a key goes to the shell in turn.
  template <typename Give>
  void TakeInput(const std::vector<DecodedInput>& input, bool kittyTerminal, Give give);
  // During a pop-up (whose keys the machine alone is given): what the shell asked for still
  // reaches it (answers to its queries); what is made on the screen the user sees (mouse
  // reports, focus reports) does not, since that screen is the PC's. The focus the terminal
  // has when the pop-up ends is told to a shell that asked for focus reports, if it changed.
  void TakeInputDuringPopup(const DecodedInput& input);
  // The answers to the host's own cursor position queries are the host's: when input holds
  // any, true, with the rest of the input in kept. Looked at before anything else of the input
  // (the answer for the first row reads as Ctrl-F3 too).
  bool TakeAnswers(const std::vector<DecodedInput>& input, std::vector<DecodedInput>& kept);
  // The machine has taken scan codes (Released): the keys whose make codes the BIOS saw go to
  // the shell, those a hook swallowed do not.
  void Settle(machine::Machine& m, std::vector<PacedQueue::Released> released);
  // The PC's screen now (looked at only while the shell runs): a pop-up begins when it differs
  // from the stand-in's, and ends when it is that again. True when the PC's screen must be
  // drawn from scratch.
  bool Watch(const machine::Machine& m);
  void Resize(TerminalSize size);

  // Presses the hot key for the user (chord: the substitute key's, as the user's own key gives
  // the machine), unless a pop-up is up already or the shell does not run. Its scan codes go
  // to the machine at once and whole, as a hand on the keys gives them over the shell, and
  // none of it to the shell. Whether it was pressed.
  bool PressHotKey(machine::Machine& m, const std::vector<KeyEvent>& chord);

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

  // joined: the piece goes on the chord the piece before it began.
  template <typename Give>
  void TakeRouted(const DecodedInput& in, ModifierChord::Route route, bool joined, bool kittyTerminal,
                  Give give);
  // A key as the shell is sent it: the bytes the terminal sent, or in a kitty terminal the
  // bytes the shell asked for.
  std::string KeyBytes(const DecodedInput& in, bool kittyTerminal) const;
  void Focus(const DecodedInput& in);
  void ToShell(std::string bytes);
  // privateModes: the bytes set DEC private modes, which the model follows on either screen;
  // the offsets of the shell's cursor position queries, and of its entry to the alternate
  // screen, in bytes.
  void ShowOutput(std::string_view bytes, bool privateModes, const std::vector<size_t>& queries,
                  size_t alternateAt = std::string::npos);
  void FeedModel(std::string_view bytes, bool privateModes);
  // The model is fed what it held back for the terminal's answer, with the cursor where the
  // terminal says it was (or without, when no answer came).
  void PositionKnown(std::optional<std::pair<int, int>> rowColumn);
  void EndPopup();

  Terminal& terminal_;
  ShellTerminal shared_;  // the same terminal, as the shell shares it
  std::optional<std::string> shellCommand_;
  size_t readLimit_;
  std::unique_ptr<ShellProcess> shell_;
  std::unique_ptr<ShellScreen> model_;
  ShellOutputFilter filter_;
  Frame standIn_;  // the PC's screen as the stand-in left it
  bool popupShown_ = false;
  bool startShown_ = false;  // the PC's screen is shown before the shell has started
  bool outputEnded_ = false;
  bool finished_ = false;
  std::string held_;
  bool heldPrivateModes_ = false;
  // As the terminal was last told them; the filter owns which screen the shell is on, and
  // these keep where it was when a pop-up came up, since the output held moves the filter on.
  ShellModes modesLeft_;
  size_t heldQueries_ = 0;  // the shell's cursor position queries in held_
  // Whose each cursor position report the terminal owes is, in order: true the host's. The host
  // asks where the cursor stood when the shell entered the alternate screen, which a program
  // may draw on without moving the cursor first and the model cannot know; meanwhile what the
  // model would be fed waits.
  std::deque<bool> positionAnswers_;
  bool awaitingPosition_ = false;
  std::string modelPending_;
  std::chrono::steady_clock::time_point askedAt_{};
  std::deque<Forward> forwards_;
  uint64_t nextTag_ = 1;
  ModifierChord chord_;
  bool focused_ = true;       // as the terminal last reported (a terminal starts focused)
  bool shellFocused_ = true;  // as the shell was last told
};

template <typename Give>
void ShellPassthrough::TakeInput(const std::vector<DecodedInput>& input, bool kittyTerminal, Give give) {
  using Route = ModifierChord::Route;
  for (const DecodedInput& piece : input) {
    std::vector<ModifierChord::Routed> routed = chord_.Take(piece);
    for (size_t k = 0; k < routed.size(); ++k) {
      // A chord of modifiers alone goes to the shell whole, or not at all when a hook took any
      // of it (the hot key), as the keys of one sequence do.
      bool joined = k > 0 && routed[k].route == Route::Chord && routed[k - 1].route == Route::Chord &&
                    !routed[k].input.substituted && !routed[k - 1].input.substituted;
      TakeRouted(routed[k].input, routed[k].route, joined, kittyTerminal, give);
    }
  }
}

template <typename Give>
void ShellPassthrough::TakeRouted(const DecodedInput& in, ModifierChord::Route route, bool joined,
                                  bool kittyTerminal, Give give) {
  switch (in.kind) {
    case DecodedInput::Kind::Keys: {
      if (route == ModifierChord::Route::ShellOnly) {
        forwards_.push_back({0, KeyBytes(in, kittyTerminal)});
        break;
      }
      bool chord = route == ModifierChord::Route::Chord;
      if (joined) {
        Forward& f = forwards_.back();
        for (const KeyEvent& e : in.keys) {
          if (give(e, f.tag, chord)) ++f.queued;
        }
        f.bytes += KeyBytes(in, kittyTerminal);
        break;
      }
      // Typed text comes a byte a key, and each key goes (or not) alone; a sequence goes
      // whole, or not at all when a hook took any of its keys (the substitute key's chord).
      bool byteAKey = !kittyTerminal && in.keys.size() == in.bytes.size();
      for (size_t i = 0; i < in.keys.size(); ++i) {
        if (byteAKey || i == 0)
          forwards_.push_back({nextTag_++, byteAKey ? in.bytes.substr(i, 1) : std::string()});
        Forward& f = forwards_.back();
        if (give(in.keys[i], f.tag, chord)) ++f.queued;
      }
      if (!byteAKey && !in.keys.empty()) forwards_.back().bytes = KeyBytes(in, kittyTerminal);
      break;
    }
    case DecodedInput::Kind::Paste: {
      // Marked as a paste only for a shell that asked for that.
      bool marked = filter_.BracketedPaste();
      std::string bytes;
      if (marked && in.pasteBegins) bytes += escape::PasteBegin;
      bytes += in.bytes;
      if (marked && in.pasteEnds) bytes += escape::PasteEnd;
      forwards_.push_back({0, std::move(bytes)});
      break;
    }
    case DecodedInput::Kind::FocusIn:
    case DecodedInput::Kind::FocusOut:
      for (const KeyEvent& e : in.keys) give(e, 0, false);
      Focus(in);
      break;
    case DecodedInput::Kind::HostReply: break;
    case DecodedInput::Kind::Mouse:
    case DecodedInput::Kind::Other: forwards_.push_back({0, in.bytes}); break;
  }
}

}  // namespace host
