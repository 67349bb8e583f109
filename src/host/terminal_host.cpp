#include "host/terminal_host.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "host/frame.h"

namespace host {

namespace {
// The PC's timer: 1193182 Hz divided by 65536.
constexpr double TicksPerSecond = 1193182.0 / 65536.0;
// A program that polls for a key in a loop gets this many quick answers before each poll
// waits for the next tick or key, so polling costs no more CPU than waiting.
constexpr uint32_t QuickPolls = 64;
constexpr std::chrono::milliseconds NoWait{0};
constexpr const char* AskKeyboardProtocol = "\x1b[?u\x1b[c";  // the flags in force, then DA1 to end the answer
}  // namespace

TerminalHost::TerminalHost(Terminal& terminal, std::optional<Substitute> substitute, bool trueColour)
    : terminal_(terminal),
      renderer_(Renderer::Options{.trueColour = trueColour}),
      decoder_(std::move(substitute)),
      start_(Clock::now()) {
  terminal_.EnableBracketedPaste();
  terminal_.EnableFocusReports();
  terminal_.PushKeyboardProtocol();
  terminal_.Write(AskKeyboardProtocol);
}

uint64_t TerminalHost::TicksNow(Clock::time_point now) const {
  double seconds = std::chrono::duration<double>(now - start_).count();
  return uint64_t(seconds * TicksPerSecond);
}

uint64_t TerminalHost::NowMs(Clock::time_point now) const {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count());
}

std::chrono::milliseconds TerminalHost::UntilSomethingDue(Clock::time_point now) const {
  uint64_t nowMs = NowMs(now);
  auto msUntilTick = [&](uint64_t tick) -> uint64_t {
    uint64_t atMs = uint64_t(double(tick) * 1000.0 / TicksPerSecond) + 1;
    return atMs > nowMs ? atMs - nowMs : 0;
  };
  uint64_t wait = msUntilTick(ticksGiven_ + 1);  // the frame needs no wake-up: a waiting guest draws nothing
  if (auto flush = decoder_.FlushDue()) wait = std::min(wait, *flush > nowMs ? *flush - nowMs : 0);
  if (auto due = paced_.DueAt()) wait = std::min(wait, msUntilTick(*due));
  return std::chrono::milliseconds(wait);
}

void TerminalHost::TakeEvents(const std::vector<KeyEvent>& events) {
  for (const KeyEvent& e : events) paced_.Push(ToScanCodes(e, held_));
}

void TerminalHost::ReadInput(std::chrono::milliseconds timeout) {
  pollfd fds[2] = {{terminal_.InputFd(), POLLIN, 0}, {terminal_.WakeFd(), POLLIN, 0}};
  if (::poll(fds, 2, int(timeout.count())) > 0 && (fds[0].revents & POLLIN)) {
    char bytes[512];
    ssize_t n = ::read(terminal_.InputFd(), bytes, sizeof bytes);
    if (n > 0) TakeEvents(decoder_.Feed(std::string_view(bytes, size_t(n)), NowMs(Clock::now())));
  }
  TakeEvents(decoder_.Flush(NowMs(Clock::now())));
}

void TerminalHost::Service(machine::Machine& m, std::chrono::milliseconds timeout) {
  ReadInput(timeout);
  uint64_t ticks = TicksNow(Clock::now());
  if (ticks > ticksGiven_) {
    m.AddTicks(uint32_t(ticks - ticksGiven_));
    ticksGiven_ = ticks;
  }
  paced_.ReleaseDue(m, ticksGiven_);
  MaybeDraw(m);
}

void TerminalHost::MaybeDraw(machine::Machine& m) {
  if (terminal_.TakeRedrawRequest()) renderer_.Invalidate();
  if (!terminal_.FrameDue()) return;
  Draw(m);
}

void TerminalHost::Draw(machine::Machine& m) {
  std::string bytes = renderer_.Render(CaptureFrame(m), terminal_.Size());
  if (!bytes.empty()) terminal_.Write(bytes);
}

void TerminalHost::Await(machine::Machine& m, machine::WaitKind kind) {
  if (kind == machine::WaitKind::KeyPoll && ++emptyPolls_ < QuickPolls) {
    Service(m, NoWait);
    return;
  }
  emptyPolls_ = 0;
  // The guest has drawn all it will until something arrives: show it now, then sleep until a
  // key, a tick or a paced key is due; a tick or a key ends the wait.
  Draw(m);
  while (!m.ScanCodeQueued() && m.PendingTicks() == 0) {
    ReadInput(UntilSomethingDue(Clock::now()));
    Service(m, NoWait);
  }
}

void TerminalHost::Poll(machine::Machine& m) { Service(m, NoWait); }

void TerminalHost::Delay(machine::Machine& m, uint32_t ms) {
  Draw(m);
  auto until = Clock::now() + std::chrono::milliseconds(ms);
  for (auto now = Clock::now(); now < until; now = Clock::now()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
    ReadInput(std::min(left, UntilSomethingDue(now)));
    Service(m, NoWait);
    m.Poll();
  }
}

void TerminalHost::Bell() { terminal_.Write("\a"); }

}  // namespace host
