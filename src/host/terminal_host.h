#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/guest_clock.h"
#include "host/keys/end_key.h"
#include "host/keys/key_decoder.h"
#include "host/keys/paced_queue.h"
#include "host/shell/shell_passthrough.h"
#include "host/terminal/frame.h"
#include "host/terminal/renderer.h"
#include "host/terminal/terminal.h"
#include "platform/machine/host_link.h"

namespace host {

// The machine in a real terminal, in real time: the timer ticks at 18.2 Hz by the host's clock,
// keys are decoded from the terminal and sent as scan codes, and the screen is drawn at most 60
// times a second. A guest at work is looked in on every few milliseconds for keys and once a
// tick for the rest (ticks given, the screen drawn); a guest waiting for a key sleeps in poll()
// until a key, a tick, a paced key, a blink or the host's own business is due. While it is
// blocked in a key wait and only the BIOS's own handlers sit on the timer, no tick wakes it: the
// tick count is brought up to date when a key does, so such a wait costs nothing. Any other
// wait whose screen has not changed for a while dozes (GuestClock): its ticks come in a burst
// when it wakes, at least once a second, always before anything else it is given.
//
// Keys go to the guest as fast as it takes them. Only a change of the shift state is held for
// a tick before what follows, and only while the guest polls, since a polling program may be
// watching the shift flags; a guest blocked in a key wait sees each key as it comes. A guest
// that polls with nothing else to do is given that tick at once, ahead of the clock, whose next
// tick is then withheld (GuestClock): the hot key's chord pops MORVEL up at once. Keys typed
// while the guest is busy wait, as in the BIOS's buffer, up to PacedQueue::KeyCapacity; a key
// beyond that rings the bell and is dropped, so a burst never stands between the guest and the
// next key. A paste goes one key each time the guest asks for one, so that none of it is lost;
// what is typed behind it waits behind it. So does a burst too big for the buffer that arrives
// while the guest asks for a key: a paste from a terminal that does not mark pastes.
//
// While the terminal is too small for the guest's screen (the renderer shows only part of it,
// or a notice), only ESC and F1 reach the guest, the keys that leave MORVEL; any other key
// rings the bell and is dropped, as what it would answer may not be in sight.
//
// The host's own end key (EndKey: Ctrl-\, over the user's shell the substitute key and then
// Ctrl-\) ends the session at once. So does the end of the terminal's input (a hang-up, also
// one whose signal is ignored).
class TerminalHost : public machine::HostLink {
 public:
  // The exit statuses of those two ends, as a shell reports a quit and a hang-up.
  static constexpr int StopKeyStatus = 131;
  static constexpr int HangUpStatus = 129;
  // How many keys of a paste (and keys typed behind it) may wait; more ring the bell.
  static constexpr size_t PasteCapacity = 4096;
  // Each half of the blink of a cell whose attribute has bit 7 set: about twice a second, as
  // the display adapter blinks.
  static constexpr std::chrono::milliseconds BlinkHalf{250};

  TerminalHost(Terminal& terminal, std::optional<Substitute> substitute, bool trueColour);

  void Await(machine::Machine& m, machine::WaitKind kind) override;
  void Poll(machine::Machine& m) override;
  bool RealTime() const override { return true; }
  void Delay(machine::Machine& m, uint32_t ms) override;
  void Bell() override;
  // Kept until the terminal is given back, then shown by the session.
  void Notice(std::string_view text) override { notices_.emplace_back(text); }
  const std::vector<std::string>& Notices() const { return notices_; }

  // The terminal has answered that it speaks the kitty keyboard protocol: the modifiers
  // pressed alone reach the host.
  bool KittyTerminal() const { return decoder_.KittyActive(); }
  // Waits up to `most` for the terminal's answer to the start-up query, taking what else it sends
  // meanwhile as at any wait, so that what follows knows what the terminal is.
  void AwaitTerminalAnswer(std::chrono::milliseconds most);

  // Draws the screen now if it changed (at the end of a run, so the last state is seen).
  void Draw(machine::Machine& m);

  // Something of the host's own falls due at `at` by the host's clock (a pop-up asked for at a
  // time of day): every wait wakes for it, and `due` runs once with the machine when it has
  // come, at a poll point or a wait. A second call replaces the first; no `at`, nothing is due.
  using Clock = std::chrono::steady_clock;
  void SetDue(std::optional<Clock::time_point> at, std::function<void(machine::Machine&)> due = {});

  // Over the user's shell: the terminal is the shell's but while a pop-up is up (see
  // ShellPassthrough); the host waits on the shell's pty too, and Ctrl-\ alone is the shell's.
  void SetPassthrough(ShellPassthrough* passthrough) {
    passthrough_ = passthrough;
    endKey_ = EndKey(passthrough != nullptr);
  }

 private:
  struct Owed;

  uint64_t TicksNow(Clock::time_point now) const;
  uint64_t NowMs(Clock::time_point now) const;
  bool BlinkShownAt(Clock::time_point now) const;
  // When tick number `tick` is due by the host's clock.
  Clock::time_point TickAt(uint64_t tick) const;
  // Brings the machine up to date: ticks passed (given to the timer interrupt, or counted in
  // the data area at once when ticksCounted), input read (waiting up to timeout), keys released
  // (their pauses waited for when pausesHeld), the host's own business done when due, the
  // screen drawn when a frame is due.
  void Service(machine::Machine& m, std::chrono::milliseconds timeout, bool pausesHeld,
               bool ticksCounted = false);
  // A polling guest with nothing to take: the ticks the next paced group waits for, given ahead
  // of the clock, and the group with them. True when it went.
  bool RunAhead(machine::Machine& m);
  // Whether the guest's screen differs from what it was at the last wait.
  bool ScreenChanged(const machine::Machine& m);
  void ReadInput(std::chrono::milliseconds timeout);
  void TakeEvents(const std::vector<KeyEvent>& events);
  void TakeInput(const std::vector<DecodedInput>& input);
  // Whether the shell, not the PC's screen, has the terminal now.
  bool ShellShown() const { return passthrough_ && passthrough_->Active() && !passthrough_->PopupShown(); }
  void TrackKeysDown(const KeyEvent& e);
  // Into the paced queue; false when it was full.
  bool Give(const KeyEvent& e, uint64_t tag = 0);
  // The guest asks for a key: the paste's next key goes, once the paced queue is empty.
  void FeedPaste();
  void MaybeDraw(machine::Machine& m);
  // How long poll() may wait: until wakeTick is due, or anything else; Forever when nothing
  // but input can be due (no tick wakes).
  std::chrono::milliseconds UntilSomethingDue(Clock::time_point now, std::optional<uint64_t> wakeTick) const;
  std::chrono::milliseconds UntilSomethingDue(Clock::time_point now) const {
    return UntilSomethingDue(now, clock_.Given() + 1);
  }

  Terminal& terminal_;
  Renderer renderer_;
  KeyDecoder decoder_;
  PacedQueue paced_;
  ModifierState held_;
  std::deque<KeyEvent> pasted_;  // a paste, and what was typed behind it, not yet given
  bool pasteCut_ = false;        // the bell has rung for what did not fit behind the paste
  bool refusingPaste_ = false;   // the bell has rung for a paste refused behind the size notice
  bool guestAsks_ = false;       // within Await: the guest asks for a key
  std::set<Key> keysDown_;       // reported pressed (kitty protocol) and not yet released
  std::shared_ptr<Owed> owed_;
  Clock::time_point start_;
  GuestClock clock_;
  Clock::time_point nextTickAt_{};  // when Poll next looks in on all: the next tick
  Clock::time_point nextLookAt_{};  // when Poll next looks for keys
  Frame watched_;                   // the guest's screen at the last wait
  std::optional<Clock::time_point> dueAt_;
  std::function<void(machine::Machine&)> due_;
  uint32_t emptyPolls_ = 0;
  std::vector<std::string> notices_;
  ShellPassthrough* passthrough_ = nullptr;
  EndKey endKey_;
};

}  // namespace host
