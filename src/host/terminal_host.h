#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/key_decoder.h"
#include "host/paced_queue.h"
#include "host/renderer.h"
#include "host/terminal.h"
#include "platform/machine/host_link.h"

namespace host {

// The machine in a real terminal, in real time: the timer ticks at 18.2 Hz by the host's clock,
// keys are decoded from the terminal and sent paced as scan codes, and the screen is drawn at
// most 60 times a second. A guest waiting for a key sleeps in poll() until a key, a tick or a
// redraw is due, so an idle machine uses no CPU to speak of.
class TerminalHost : public machine::HostLink {
 public:
  TerminalHost(Terminal& terminal, std::optional<Substitute> substitute, bool trueColour);

  void Await(machine::Machine& m, machine::WaitKind kind) override;
  void Poll(machine::Machine& m) override;
  void Delay(machine::Machine& m, uint32_t ms) override;
  void Bell() override;
  // Kept until the terminal is given back, then shown by the session.
  void Notice(std::string_view text) override { notices_.emplace_back(text); }
  const std::vector<std::string>& Notices() const { return notices_; }

  // Draws the screen now if it changed (at the end of a run, so the last state is seen).
  void Draw(machine::Machine& m);

 private:
  using Clock = std::chrono::steady_clock;

  uint64_t TicksNow(Clock::time_point now) const;
  uint64_t NowMs(Clock::time_point now) const;
  // Brings the machine up to date: ticks passed, input read (waiting up to timeout), keys released.
  void Service(machine::Machine& m, std::chrono::milliseconds timeout);
  void ReadInput(std::chrono::milliseconds timeout);
  void TakeEvents(const std::vector<KeyEvent>& events);
  void MaybeDraw(machine::Machine& m);
  std::chrono::milliseconds UntilSomethingDue(Clock::time_point now) const;

  Terminal& terminal_;
  Renderer renderer_;
  KeyDecoder decoder_;
  PacedQueue paced_;
  ModifierState held_;
  Clock::time_point start_;
  uint64_t ticksGiven_ = 0;
  uint32_t emptyPolls_ = 0;
  std::vector<std::string> notices_;
};

}  // namespace host
