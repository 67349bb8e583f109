#include "host/terminal_host.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <utility>

#include "host/terminal/frame.h"
#include "platform/bios/bios.h"
#include "platform/machine/fault.h"

namespace host {

namespace {
// The PC's timer: 1193182 Hz divided by 65536.
constexpr double TicksPerSecond = 1193182.0 / 65536.0;
// A program that polls for a key in a loop gets this many quick answers before each poll
// waits for the next tick or key, so polling costs no more CPU than waiting.
constexpr uint32_t QuickPolls = 64;
// How often a guest at work is looked in on for keys between two ticks: a key (the hot key's
// chord) reaches a computing guest within this of its last byte, not at the next tick.
constexpr std::chrono::milliseconds LookEvery{2};
constexpr std::chrono::milliseconds NoWait{0};
constexpr std::chrono::milliseconds Forever{-1};  // poll()'s timeout that waits for input alone
constexpr const char* AskKeyboardProtocol =
    "\x1b[?u\x1b[c";  // the flags in force, then DA1 to end the answer
constexpr const char* BellCode = "\a";

// ESC or F1 alone: the keys that leave MORVEL, which go to the guest even while its screen is
// not shown whole, so that a terminal too small for it never keeps the user in it.
bool LeavesMorvel(const KeyEvent& e) {
  return (e.key == Key::Esc || e.key == Key::F1) && e.mods == Modifiers{};
}

// A key that the BIOS would store in its buffer, rather than a shift state change or a release.
bool StoresKey(const KeyEvent& e) {
  return (e.key != Key::None || e.text != 0) && !IsModifier(e.key) && e.action != KeyAction::Release;
}
}  // namespace

// What the terminal still owes at the end: the answer to the start-up query, and the release
// reports of keys it reported pressed.
struct TerminalHost::Owed : Terminal::OwedInput {
  explicit Owed(TerminalHost& host) : host(host) {}
  bool Settled() const override { return host.decoder_.AttributesReplied() && host.keysDown_.empty(); }
  void Take(std::string_view bytes) override {
    for (const KeyEvent& e : host.decoder_.Feed(bytes, host.NowMs(Clock::now()))) host.TrackKeysDown(e);
  }
  TerminalHost& host;
};

TerminalHost::TerminalHost(Terminal& terminal, std::optional<Substitute> substitute, bool trueColour)
    : terminal_(terminal),
      renderer_(Renderer::Options{.trueColour = trueColour}),
      decoder_(std::move(substitute)),
      owed_(std::make_shared<Owed>(*this)),
      start_(Clock::now()) {
  nextTickAt_ = TickAt(1);  // a start-up done within a tick is first shown when it waits
  nextLookAt_ = start_ + LookEvery;
  terminal_.EnableBracketedPaste();
  terminal_.EnableFocusReports();
  terminal_.PushKeyboardProtocol();
  terminal_.Write(AskKeyboardProtocol);
  decoder_.ExpectReply(NowMs(Clock::now()));
  terminal_.SetOwedInput(owed_);
}

uint64_t TerminalHost::TicksNow(Clock::time_point now) const {
  double seconds = std::chrono::duration<double>(now - start_).count();
  return uint64_t(seconds * TicksPerSecond);
}

uint64_t TerminalHost::NowMs(Clock::time_point now) const {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count());
}

bool TerminalHost::BlinkShownAt(Clock::time_point now) const {
  return (NowMs(now) / uint64_t(BlinkHalf.count())) % 2 == 0;
}

TerminalHost::Clock::time_point TerminalHost::TickAt(uint64_t tick) const {
  auto ns = std::chrono::nanoseconds(uint64_t(std::ceil(double(tick) * 1e9 / TicksPerSecond)));
  return start_ + std::chrono::duration_cast<Clock::duration>(ns);
}

std::chrono::milliseconds TerminalHost::UntilSomethingDue(Clock::time_point now,
                                                          std::optional<uint64_t> wakeTick) const {
  uint64_t nowMs = NowMs(now);
  auto msUntilTick = [&](uint64_t tick) -> uint64_t {
    uint64_t atMs = uint64_t(double(tick) * 1000.0 / TicksPerSecond) + 1;
    return atMs > nowMs ? atMs - nowMs : 0;
  };
  // The frame needs no wake-up of its own: a waiting guest draws nothing. A blink does, but
  // only while blinking cells are shown.
  uint64_t wait = wakeTick ? msUntilTick(*wakeTick) : UINT64_MAX;
  if (auto flush = decoder_.FlushDue()) wait = std::min(wait, *flush > nowMs ? *flush - nowMs : 0);
  if (auto due = paced_.DueAt()) wait = std::min(wait, msUntilTick(*due));
  if (renderer_.Blinking()) {
    uint64_t half = uint64_t(BlinkHalf.count());
    wait = std::min(wait, half - nowMs % half);
  }
  if (dueAt_) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*dueAt_ - now).count();
    wait = std::min(wait, uint64_t(std::max<int64_t>(left, 0)));
  }
  if (wait == UINT64_MAX) return Forever;
  return std::chrono::milliseconds(std::min<uint64_t>(wait, INT32_MAX));
}

void TerminalHost::TrackKeysDown(const KeyEvent& e) {
  if (e.action == KeyAction::Press) keysDown_.insert(e.key);
  if (e.action == KeyAction::Release) keysDown_.erase(e.key);
}

bool TerminalHost::Give(const KeyEvent& e, uint64_t tag) {
  bool storesKey = StoresKey(e);
  if (storesKey && paced_.Full()) return false;
  std::vector<ScanStep> steps = ToScanCodes(e, held_);
  // Pasted text is characters, not a hand on the keys: no program needs to see the shift
  // states around a pasted capital, so they are not held for a tick even while the guest
  // polls (as it does whenever a hook turns its key waits into polls). Nor are a key's for the
  // shell: the stand-in that polls in its place does not look at them, and the resident
  // kernel sees a hot key from the keyboard interrupt, not from the flags.
  if (e.pasted || ShellShown()) {
    for (ScanStep& step : steps) step.pauseTicksAfter = 0;
  }
  paced_.Push(steps, storesKey, tag);
  return true;
}

void TerminalHost::TakeEvents(const std::vector<KeyEvent>& events) {
  for (const KeyEvent& e : events) {
    TrackKeysDown(e);
    // A character code page 437 lacks reaches nothing: the PC has no code to give it as.
    if (LacksCode(e)) {
      Bell();
      continue;
    }
    // While the terminal is too small for the guest's screen nothing reaches the guest unseen
    // but the keys that leave; a key's release still goes, so that nothing stays held down.
    if (renderer_.TooSmall() && e.action != KeyAction::Release && !LeavesMorvel(e)) {
      if (StoresKey(e) && !(e.pasted && refusingPaste_)) Bell();  // a paste rings once
      refusingPaste_ = e.pasted;
      continue;
    }
    refusingPaste_ = false;
    bool typedInTurn = !e.pasted && pasted_.empty();
    if (typedInTurn && Give(e)) continue;
    // The buffer is full. While the guest is busy, the key is lost, as on a PC; a burst that
    // arrives while the guest asks for a key (a paste from a terminal that does not mark
    // pastes, keys sent by another program) is taken like a paste.
    if (typedInTurn && !guestAsks_) {
      Bell();
      continue;
    }
    if (pasted_.size() < PasteCapacity) {
      pasted_.push_back(e);
    } else if (!pasteCut_) {
      Bell();
      pasteCut_ = true;
    }
  }
}

void TerminalHost::TakeInput(const std::vector<DecodedInput>& decoded) {
  // The answers to the pass-through's own queries are its alone.
  std::vector<DecodedInput> kept;
  const std::vector<DecodedInput>& input =
      passthrough_ && passthrough_->TakeAnswers(decoded, kept) ? kept : decoded;
  uint64_t nowMs = NowMs(Clock::now());
  for (const DecodedInput& in : input) {
    if (endKey_.Ends(in, nowMs)) throw machine::MachineStop{StopKeyStatus};
  }
  if (!ShellShown()) {
    for (const DecodedInput& in : input) {
      TakeEvents(in.keys);
      if (passthrough_ && passthrough_->Active()) passthrough_->TakeInputDuringPopup(in);
    }
    return;
  }
  for (const DecodedInput& in : input) {
    for (const KeyEvent& e : in.keys) TrackKeysDown(e);
  }
  passthrough_->TakeInput(input, decoder_.KittyActive(), [&](const KeyEvent& e, uint64_t tag, bool chord) {
    if (!MachineTakes(e, held_, chord)) return false;
    // The machine is given keys for the resident kernel to see its hot key; the shell has
    // them all. When the BIOS's buffer is full the machine loses the key without a bell, as
    // nothing is lost: a burst (an input method's commit, a barcode scanner) goes to the shell
    // whole, and a chord of modifiers, never refused, still comes through behind it.
    return Give(e, tag) && tag != 0;
  });
}

void TerminalHost::FeedPaste() {
  while (paced_.Empty() && !pasted_.empty()) {
    KeyEvent e = pasted_.front();
    pasted_.pop_front();
    Give(e);
  }
  if (pasted_.empty()) pasteCut_ = false;
}

void TerminalHost::ReadInput(std::chrono::milliseconds timeout) {
  pollfd fds[3] = {{terminal_.InputFd(), POLLIN, 0}, {terminal_.WakeFd(), POLLIN, 0}, {-1, 0, 0}};
  if (passthrough_ && passthrough_->Active()) {
    fds[2].fd = passthrough_->Fd();
    fds[2].events =
        short((passthrough_->WantsOutput() ? POLLIN : 0) | (passthrough_->WantsToWrite() ? POLLOUT : 0));
  }
  if (::poll(fds, 3, int(timeout.count())) > 0) {
    if (fds[0].revents & POLLIN) {
      char bytes[512];
      ssize_t n = ::read(terminal_.InputFd(), bytes, sizeof bytes);
      if (n > 0) {
        uint64_t now = NowMs(Clock::now());
        // A terminal sends a key's sequence in one write: an ESC read alone, with nothing
        // before it waiting, is the Esc key, taken at once rather than after the timeout
        // (unless the decoder holds it as the start of the answer the host still waits for).
        bool loneEsc = n == 1 && bytes[0] == '\x1b' && !decoder_.FlushDue() && !decoder_.InPaste();
        TakeInput(decoder_.FeedInput(std::string_view(bytes, size_t(n)), now));
        if (loneEsc) TakeInput(decoder_.FlushInput(now + KeyDecoder::EscTimeoutMs));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        throw machine::MachineStop{HangUpStatus};  // the terminal's input has ended
      }
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      throw machine::MachineStop{HangUpStatus};
    }
    // The shell's output (or its end: POLLHUP once every holder of its side let go).
    if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) passthrough_->ReadShell();
    if (fds[2].revents & POLLOUT) passthrough_->WriteShell();
  }
  TakeInput(decoder_.FlushInput(NowMs(Clock::now())));
}

void TerminalHost::Service(machine::Machine& m, std::chrono::milliseconds timeout, bool pausesHeld,
                           bool ticksCounted) {
  ReadInput(timeout);
  if (guestAsks_) FeedPaste();
  Clock::time_point now = Clock::now();
  // Every tick the clock made goes before anything else the guest is given.
  if (uint64_t owed = clock_.TakeOwed(TicksNow(now))) {
    if (ticksCounted) {
      bios::CatchUpTicks(m, owed);
    } else {
      m.AddTicks(uint32_t(owed));
    }
  }
  nextTickAt_ = TickAt(clock_.Given() + 1);
  nextLookAt_ = std::min(nextTickAt_, now + LookEvery);
  paced_.ReleaseDue(m, clock_.Given(), pausesHeld);
  if (dueAt_ && now >= *dueAt_) {
    dueAt_.reset();
    if (auto due = std::exchange(due_, {})) due(m);
  }
  if (terminal_.TakeRedrawRequest()) {
    renderer_.Invalidate();
    if (passthrough_) passthrough_->Resize(terminal_.Size());
  }
  if (passthrough_) {
    passthrough_->Settle(m, paced_.TakeReleased());
    if (passthrough_->Watch(m)) renderer_.Invalidate();
  }
  MaybeDraw(m);
}

bool TerminalHost::RunAhead(machine::Machine& m) {
  std::optional<uint64_t> due = paced_.DueAt();
  if (!due) return false;
  uint64_t ahead = clock_.TakeAhead(*due, TicksNow(Clock::now()));
  if (ahead == 0) return false;
  m.AddTicks(uint32_t(ahead));
  nextTickAt_ = TickAt(clock_.Given() + 1);
  return paced_.ReleaseDue(m, clock_.Given(), true);
}

bool TerminalHost::ScreenChanged(const machine::Machine& m) {
  Frame now = CaptureFrame(m);
  bool changed = now.mode != watched_.mode || now.graphics != watched_.graphics ||
                 now.columns != watched_.columns || now.rows != watched_.rows ||
                 now.cells != watched_.cells || now.cursorShown != watched_.cursorShown ||
                 now.cursorRow != watched_.cursorRow || now.cursorColumn != watched_.cursorColumn;
  if (changed) watched_ = std::move(now);
  return changed;
}

void TerminalHost::AwaitTerminalAnswer(std::chrono::milliseconds most) {
  auto until = Clock::now() + most;
  while (!decoder_.AttributesReplied()) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return;
    ReadInput(left);
  }
}

void TerminalHost::SetDue(std::optional<Clock::time_point> at, std::function<void(machine::Machine&)> due) {
  dueAt_ = at;
  due_ = std::move(due);
}

void TerminalHost::MaybeDraw(machine::Machine& m) {
  if (!terminal_.FrameDue()) return;
  Draw(m);
}

void TerminalHost::Draw(machine::Machine& m) {
  if (passthrough_ && !passthrough_->PcScreenDrawn()) return;  // the terminal is the shell's
  renderer_.SetBlinkShown(BlinkShownAt(Clock::now()));
  std::string bytes = renderer_.Render(CaptureFrame(m), terminal_.Size());
  if (!bytes.empty()) terminal_.Write(bytes);
}

void TerminalHost::Await(machine::Machine& m, machine::WaitKind kind) {
  guestAsks_ = true;
  struct AskEnds {
    bool& asks;
    ~AskEnds() { asks = false; }
  } askEnds{guestAsks_};
  // A guest blocked in a key wait cannot look at the shift flags between two scan codes.
  bool pausesHeld = kind == machine::WaitKind::KeyPoll;
  // Between two ticks, the quick answers after a polling guest's first need no look at the
  // terminal: the first looked, and the wait that follows them will.
  if (kind == machine::WaitKind::KeyPoll && emptyPolls_ > 0 && emptyPolls_ + 1 < QuickPolls &&
      pasted_.empty() && Clock::now() < nextTickAt_) {
    ++emptyPolls_;
    return;
  }
  // A guest blocked in a key wait, with nothing but the BIOS's own handlers on the timer, has
  // nothing to do at a tick but count it: it sleeps until a key, and the ticks that passed are
  // counted in one go when it wakes. A hook on the timer (or a guest that polls, and may be
  // watching the count) gets every tick, as it comes while the screen changes, in a burst when
  // the wait wakes once it has stayed still a while (GuestClock).
  bool sleeps = kind == machine::WaitKind::KeyWait && bios::TimerUnhooked(m);
  auto ready = [&] { return m.ScanCodeQueued() || m.PendingTicks() != 0; };
  Service(m, NoWait, pausesHeld, sleeps);
  if (ready()) {
    emptyPolls_ = 0;
    return;
  }
  if (kind == machine::WaitKind::KeyPoll && ++emptyPolls_ < QuickPolls) return;
  emptyPolls_ = 0;
  // As many polls found nothing since the guest was last given anything: it has seen the state
  // the last group left and has nothing to do, so the pause after it need not pass in real time.
  // (A program may poll once more straight after it sees a shift key go down, and take what that
  // poll finds for the key that went with it.)
  if (pausesHeld && RunAhead(m)) return;
  // The guest has drawn all it will until something arrives: show it now, then sleep until a
  // key, a tick (unless the guest sleeps through them or dozes), a paced key, a blink or the
  // host's own business is due; a tick or a key ends the wait.
  Draw(m);
  clock_.Watched(ScreenChanged(m));
  while (!ready()) {
    std::optional<uint64_t> wakeTick;
    if (!sleeps) wakeTick = clock_.WakeTick();
    ReadInput(UntilSomethingDue(Clock::now(), wakeTick));
    Service(m, NoWait, pausesHeld, sleeps);
    if (!ready() && pausesHeld) RunAhead(m);
  }
}

// A program at work is looked in on once a tick, and for keys every LookEvery between: a read
// of the clock (no system call) says whether either is due, so most DOS calls cost the host
// nothing. The screen is drawn at the ticks, and at once when the guest waits, so a start-up
// that is done within a tick draws its first screen finished.
void TerminalHost::Poll(machine::Machine& m) {
  Clock::time_point now = Clock::now();
  if (now < nextLookAt_) return;
  if (now >= nextTickAt_) {
    Service(m, NoWait, true);
    return;
  }
  nextLookAt_ = now + LookEvery;
  ReadInput(NoWait);
  paced_.ReleaseDue(m, clock_.Given(), true);
  if (passthrough_) passthrough_->Settle(m, paced_.TakeReleased());
}

void TerminalHost::Delay(machine::Machine& m, uint32_t ms) {
  Draw(m);
  auto until = Clock::now() + std::chrono::milliseconds(ms);
  for (auto now = Clock::now(); now < until; now = Clock::now()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
    ReadInput(std::min(left, UntilSomethingDue(now)));
    Service(m, NoWait, true);
    m.Poll();
  }
}

void TerminalHost::Bell() {
  terminal_.Write(BellCode);
}

}  // namespace host
