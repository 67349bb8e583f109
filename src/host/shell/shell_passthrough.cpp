#include "host/shell/shell_passthrough.h"

#include <algorithm>
#include <utility>

#include "host/headless/screen_print.h"
#include "host/shell/shell_keys.h"
#include "host/terminal/escape_sequences.h"
#include "platform/bios/bios.h"

namespace host {

namespace {

constexpr int CannotStartShell = 127;  // as a shell reports a command it could not run
// Read of the shell's pty once it has ended, at most; as much as the pty holds, many times over.
constexpr size_t LastWordsLimit = size_t(256) << 10;
// How long the model waits for the terminal's answer before it is fed without it.
constexpr std::chrono::milliseconds PositionTimeout{1000};

// CSI row ; column R.
std::optional<std::pair<int, int>> PositionReport(std::string_view bytes) {
  if (bytes.size() < 6 || !bytes.starts_with(escape::Csi) || bytes.back() != 'R') return std::nullopt;
  std::pair<int, int> at{0, 0};
  int* field = &at.first;
  for (char c : bytes.substr(escape::Csi.size(), bytes.size() - escape::Csi.size() - 1)) {
    if (c == ';' && field == &at.first) {
      field = &at.second;
    } else if (c >= '0' && c <= '9' && *field < 100000) {
      *field = *field * 10 + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  if (field != &at.second || at.first == 0 || at.second == 0) return std::nullopt;
  return at;
}

// The PC's screen as a pop-up would change it: its cells and its mode (not the cursor, which
// the stand-in's key polls leave alone anyway).
bool SameScreen(const Frame& a, const Frame& b) {
  return a.mode == b.mode && a.graphics == b.graphics && a.columns == b.columns && a.rows == b.rows &&
         a.cells == b.cells;
}

// The text a session prints on the normal screen, where the terminal is raw: lines end CR LF.
std::string RawLines(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

std::string ShellKeyBytes(const KeyEvent& e, const ShellOutputFilter& shellModes) {
  if (shellModes.KittyFlags() != 0) return KittyKeyBytes(e, shellModes.KittyFlags(), shellModes.KeyModes());
  return LegacyKeyBytes(e, shellModes.KeyModes());
}

ShellPassthrough::ShellPassthrough(Terminal& terminal, std::optional<std::string> shellCommand,
                                   size_t readLimit)
    : terminal_(terminal), shared_(terminal), shellCommand_(std::move(shellCommand)), readLimit_(readLimit) {}

bool ShellPassthrough::PcScreenDrawn() {
  if (shell_ || finished_) return popupShown_;
  if (!startShown_) shared_.ShowPcScreen();
  startShown_ = true;
  return true;
}

void ShellPassthrough::Started(machine::Machine& m, bool stayedResident) {
  if (startShown_) shared_.ShowShellScreen();
  startShown_ = false;
  if (!stayedResident) {  // the session shows what MORVEL said, as for any program
    finished_ = true;
    return;
  }
  standIn_ = CaptureFrame(m);
  terminal_.Write(RawLines(ScreenLeftBehind(standIn_)));
  TerminalSize size = terminal_.Size();
  std::string error;
  shell_ = ShellProcess::Start(shellCommand_, size, error);
  if (!shell_) {
    terminal_.Write(RawLines("morvel: " + error + "\n"));
    finished_ = true;
    return;
  }
  model_ = std::make_unique<ShellScreen>(size);
}

std::optional<int> ShellPassthrough::ShellEnded(machine::Machine&) {
  if (!shell_) return CannotStartShell;
  if (finished_) return shell_->ExitStatus(true);
  // The shell's end waits for the pop-up to be put away, and for its last words to be shown.
  // It has ended when it has let go of the pty, or when it has exited while a job it left in
  // the background still holds the pty (that job is hung up on at the session's end).
  bool exited = shell_->ExitStatus(false).has_value();
  if ((!outputEnded_ && !exited) || popupShown_ || !held_.empty()) return std::nullopt;
  // What it wrote last: all that the pty still holds, and no more than LastWordsLimit of what
  // a job left behind may go on writing.
  for (size_t read = 0; !outputEnded_ && read < LastWordsLimit;) {
    size_t piece = ReadShell();
    if (piece == 0) break;
    read += piece;
  }
  finished_ = true;
  return shell_->ExitStatus(true);
}

size_t ShellPassthrough::ReadShell() {
  std::string bytes;
  while (bytes.size() < readLimit_ && held_.size() + bytes.size() < HoldLimit) {
    size_t before = bytes.size();
    if (!shell_->Read(bytes, readLimit_ - bytes.size())) {
      outputEnded_ = true;
      break;
    }
    if (bytes.size() == before) break;  // nothing more for now
  }
  if (bytes.empty()) return 0;
  ShellOutputFilter::Result result;
  filter_.Filter(bytes, result);
  if (!result.replies.empty()) ToShell(std::move(result.replies));
  if (result.terminalReset) terminal_.RestoreReports();
  if (popupShown_) {
    held_ += result.toTerminal;
    heldPrivateModes_ = heldPrivateModes_ || result.privateModes;
    heldQueries_ += result.positionQueries.size();
  } else {
    ShowOutput(result.toTerminal, result.privateModes, result.positionQueries, result.alternateAt);
  }
  return bytes.size();
}

// The shell's screen model follows only what the terminal cannot put back by itself: the
// alternate screen, where full-screen programs draw, and the modes the shell sets (CSI ? ...:
// which screen, whether the cursor shows). The normal screen's text is the terminal's to keep,
// and modelling a long output would cost more than the terminal's own work.
void ShellPassthrough::ShowOutput(std::string_view bytes, bool privateModes,
                                  const std::vector<size_t>& queries, size_t alternateAt) {
  bool wasOnAlternate = modesLeft_.alternateScreen != 0;
  bool ask = alternateAt != std::string::npos && !awaitingPosition_;
  size_t split = ask ? alternateAt : bytes.size();
  terminal_.Write(bytes.substr(0, split));
  for (size_t q : queries) {
    if (q < split) positionAnswers_.push_back(false);
  }
  FeedModel(bytes.substr(0, split), privateModes);
  if (ask) {
    terminal_.Write(escape::AskCursorPosition);
    positionAnswers_.push_back(true);
    awaitingPosition_ = true;
    askedAt_ = std::chrono::steady_clock::now();
    terminal_.Write(bytes.substr(split));
    for (size_t q : queries) {
      if (q >= split) positionAnswers_.push_back(false);
    }
    modelPending_.assign(bytes.substr(split));
  }
  if (!wasOnAlternate && filter_.AlternateScreen()) shared_.PushKeyboardProtocolAgain();
  // What the terminal now has of the shell's modes, for the host to reset on its way out.
  if (ShellModes modes = filter_.ModesLeft(); !(modes == modesLeft_)) {
    shared_.SetShellModes(modes);
    modesLeft_ = modes;
  }
}

void ShellPassthrough::FeedModel(std::string_view bytes, bool privateModes) {
  if (awaitingPosition_) {
    modelPending_ += bytes;
  } else if (model_->OnAlternate() || privateModes) {
    model_->Feed(bytes);
  }
}

void ShellPassthrough::PositionKnown(std::optional<std::pair<int, int>> rowColumn) {
  if (!awaitingPosition_) return;
  awaitingPosition_ = false;
  if (rowColumn) model_->Feed(escape::CursorTo(rowColumn->first, rowColumn->second));
  model_->Feed(std::exchange(modelPending_, {}));
}

bool ShellPassthrough::TakeAnswers(const std::vector<DecodedInput>& input, std::vector<DecodedInput>& kept) {
  if (positionAnswers_.empty()) return false;
  bool taken = false;
  for (size_t i = 0; i < input.size(); ++i) {
    std::optional<std::pair<int, int>> at;
    if (!positionAnswers_.empty()) at = PositionReport(input[i].bytes);
    bool hosts = at && positionAnswers_.front();
    if (at) positionAnswers_.pop_front();
    if (hosts && !taken) kept.assign(input.begin(), input.begin() + ptrdiff_t(i));
    if (hosts) {
      PositionKnown(at);
      taken = true;
    } else if (taken) {
      kept.push_back(input[i]);
    }
  }
  return taken;
}

void ShellPassthrough::ToShell(std::string bytes) {
  if (!forwards_.empty()) {
    forwards_.push_back({0, std::move(bytes)});
    return;
  }
  if (shell_ && !bytes.empty()) shell_->Write(bytes);
}

std::string ShellPassthrough::KeyBytes(const DecodedInput& in, bool kittyTerminal) const {
  if (!kittyTerminal) return in.bytes;
  // The substitute key goes as itself, not as the chord it stands for.
  if (in.substituted) return ShellKeyBytes(*in.substituted, filter_);
  std::string bytes;
  for (const KeyEvent& e : in.keys) bytes += ShellKeyBytes(e, filter_);
  return bytes;
}

void ShellPassthrough::Focus(const DecodedInput& in) {
  focused_ = in.kind == DecodedInput::Kind::FocusIn;
  if (!filter_.FocusReports()) return;
  forwards_.push_back({0, in.bytes});
  shellFocused_ = focused_;
}

void ShellPassthrough::TakeInputDuringPopup(const DecodedInput& input) {
  chord_.Observe(input);
  switch (input.kind) {
    case DecodedInput::Kind::Other: ToShell(input.bytes); break;
    case DecodedInput::Kind::FocusIn:
    case DecodedInput::Kind::FocusOut: focused_ = input.kind == DecodedInput::Kind::FocusIn; break;
    default: break;  // keys and pastes are the PC's, mouse reports were made on its screen
  }
}

void ShellPassthrough::Settle(machine::Machine& m, std::vector<PacedQueue::Released> released) {
  for (PacedQueue::Released& r : released) {
    auto f =
        std::find_if(forwards_.begin(), forwards_.end(), [&](const Forward& f) { return f.tag == r.tag; });
    if (f == forwards_.end()) continue;
    f->makeSerials.insert(f->makeSerials.end(), r.makeSerials.begin(), r.makeSerials.end());
    if (r.last) --f->queued;
  }
  while (!forwards_.empty()) {
    Forward& f = forwards_.front();
    if (f.tag != 0) {
      if (f.queued > 0) return;
      bool swallowed = false;
      for (uint64_t serial : f.makeSerials) {
        bios::ScanFate fate = bios::FateOf(m, serial);
        if (fate == bios::ScanFate::Waiting) return;  // Unknown (long gone): the key is the shell's
        swallowed = swallowed || fate == bios::ScanFate::NotSeenByBios;
      }
      // A key that reached the machine while a pop-up came up was the pop-up's.
      if (swallowed || popupShown_) f.bytes.clear();
    }
    std::string bytes = std::move(f.bytes);
    forwards_.pop_front();
    if (shell_ && !bytes.empty()) shell_->Write(bytes);
  }
}

bool ShellPassthrough::Watch(const machine::Machine& m) {
  if (!Active()) return false;
  bool popup = !SameScreen(CaptureFrame(m), standIn_);
  if (awaitingPosition_ && (popup || std::chrono::steady_clock::now() - askedAt_ > PositionTimeout)) {
    PositionKnown(std::nullopt);  // the pop-up needs the model as it stands
  }
  if (popup == popupShown_) return false;
  if (!popup) {
    EndPopup();
    return false;
  }
  popupShown_ = true;
  shared_.ShowPcScreen();  // over the screen the shell is on, as its modes told the terminal
  return true;
}

void ShellPassthrough::EndPopup() {
  popupShown_ = false;
  shared_.ShowShellScreen();
  if (modesLeft_.alternateScreen != 0) {
    terminal_.Write(model_->Repaint({modesLeft_.marginTop, modesLeft_.marginBottom, modesLeft_.originMode}));
  } else {
    // The cursor's visibility is the terminal's one for both screens, and the pop-up's own
    // stays when the alternate screen is left: the shell's is said again, hidden or shown.
    terminal_.Write(model_->CursorVisible() ? escape::ShowCursor : escape::HideCursor);
  }
  // The output of the pop-up's time follows, as if it had come now.
  std::string held = std::exchange(held_, {});
  ShowOutput(held, std::exchange(heldPrivateModes_, false),
             std::vector<size_t>(std::exchange(heldQueries_, 0), 0));
  if (filter_.FocusReports() && focused_ != shellFocused_) {
    ToShell(std::string(focused_ ? escape::FocusIn : escape::FocusOut));
    shellFocused_ = focused_;
  }
}

bool ShellPassthrough::PressHotKey(machine::Machine& m, const std::vector<KeyEvent>& chord) {
  if (!Active() || popupShown_) return false;
  ModifierState held;  // the chord lets go of every key it presses
  for (const KeyEvent& e : chord) {
    for (const ScanStep& step : ToScanCodes(e, held)) {
      for (uint8_t byte : step.bytes) m.QueueScanCode(byte);
    }
  }
  return true;
}

void ShellPassthrough::Resize(TerminalSize size) {
  if (!Active()) return;
  shell_->Resize(size);
  model_->Resize(size);  // also during a pop-up: the repaint after it is at the new size
}

}  // namespace host
