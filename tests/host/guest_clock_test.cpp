// The guest's ticks against the host's clock: owed ticks all at once, ticks given ahead and
// withheld after, the doze of a waiting guest whose screen stays still. A loop on a fake clock,
// built as the terminal host's wait is, shows that a polling guest sees the same ticks and keys
// in the same order with bursts and running ahead as with a wake-up at every tick.
#include "host/guest_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <ostream>
#include <vector>

#include "host/keyboard_recorder.h"
#include "host/keys/key_decoder.h"
#include "host/keys/paced_queue.h"
#include "host/keys/scancodes.h"
#include "platform/machine/fault.h"

namespace host {
namespace testing {
// A byte as the guest saw it: "2A@150", after 150 ticks.
void PrintTo(const KeyboardRecorder::Delivery& d, std::ostream* out) {
  char text[24];
  std::snprintf(text, sizeof text, "%02X@%llu", d.byte, static_cast<unsigned long long>(d.tick));
  *out << text;
}
}  // namespace testing

namespace {

using testing::KeyboardRecorder;

TEST(GuestClock, GivesWhatTheClockMadeAtOnceAndWithholdsWhatWentAhead) {
  struct Step {
    const char* intent;
    enum { Owed, Ahead } call;
    uint64_t real;
    uint64_t due;  // for Ahead
    uint64_t ticks;
    uint64_t given;
  };
  const std::vector<Step> steps = {
      {"a burst: every tick the clock made", Step::Owed, 7, 0, 7, 7},
      {"nothing more within the same tick", Step::Owed, 7, 0, 0, 7},
      {"a group due a tick on goes ahead of the clock", Step::Ahead, 7, 8, 1, 8},
      {"the clock's next tick is withheld", Step::Owed, 8, 0, 0, 8},
      {"then the clock counts again", Step::Owed, 9, 0, 1, 9},
      {"a group already due needs no tick", Step::Ahead, 9, 9, 0, 9},
      {"as far ahead as allowed", Step::Ahead, 9, 9 + GuestClock::MostAhead, GuestClock::MostAhead,
       9 + GuestClock::MostAhead},
      {"no further: that group waits for the clock", Step::Ahead, 9, 10 + GuestClock::MostAhead, 0,
       9 + GuestClock::MostAhead},
      {"while ahead, real ticks are withheld one by one", Step::Owed, 12, 0, 0, 9 + GuestClock::MostAhead},
      {"once caught up, what the clock made beyond", Step::Owed, 30, 0, 21 - GuestClock::MostAhead, 30},
  };
  GuestClock clock;
  for (const Step& s : steps) {
    uint64_t ticks = s.call == Step::Owed ? clock.TakeOwed(s.real) : clock.TakeAhead(s.due, s.real);
    EXPECT_EQ(ticks, s.ticks) << s.intent;
    EXPECT_EQ(clock.Given(), s.given) << s.intent;
  }
}

TEST(GuestClock, AWaitDozesOnceItsScreenHasStayedStillAndWakesWhenItChanges) {
  GuestClock clock;
  clock.Watched(true);  // the first screen, at tick 0
  struct Step {
    const char* intent;
    uint64_t real;
    bool changed;
    bool dozing;
    uint64_t wakeTick;
  };
  const std::vector<Step> steps = {
      {"just drawn: every tick wakes", 1, false, false, 2},
      {"still less than quiet", GuestClock::QuietTicks - 1, false, false, GuestClock::QuietTicks},
      {"quiet long enough: the wait dozes", GuestClock::QuietTicks, false, true,
       GuestClock::QuietTicks + GuestClock::DozeTicks},
      {"a burst that left the screen alone", 60, false, true, 60 + GuestClock::DozeTicks},
      {"a burst that changed it (a clock on the screen): awake again", 80, true, false, 81},
      {"and dozing again after a quiet second", 80 + GuestClock::QuietTicks, false, true,
       80 + GuestClock::QuietTicks + GuestClock::DozeTicks},
  };
  for (const Step& s : steps) {
    clock.TakeOwed(s.real);
    clock.Watched(s.changed);
    EXPECT_EQ(clock.Dozing(), s.dozing) << s.intent;
    EXPECT_EQ(clock.WakeTick(), s.wakeTick) << s.intent;
  }
}

// Keys that arrive from the terminal during a tick of the host's clock.
struct Arrival {
  uint64_t tick;
  std::vector<KeyEvent> events;
};

// A host on a fake clock counted in ticks, whose wait is the terminal host's: what the clock
// made is given first, then paced groups go; a polling guest with nothing to take gets the
// ticks a group waits for ahead of the clock; then it sleeps until the next key, the next paced
// group or the clock's next tick (with bursts: the end of the doze). The guest's screen never
// changes. The run stops at endTick with every tick of the clock given.
class FakeClockHost : public machine::HostLink {
 public:
  FakeClockHost(bool bursts, std::vector<Arrival> arrivals, uint64_t endTick)
      : bursts_(bursts), arrivals_(arrivals.begin(), arrivals.end()), endTick_(endTick) {}

  void Await(machine::Machine& m, machine::WaitKind) override {
    Service(m);
    if (Ready(m) || (bursts_ && RunAhead(m))) return;
    clock_.Watched(false);
    while (!Ready(m)) {
      uint64_t wake = bursts_ ? clock_.WakeTick() : clock_.Given() + 1;
      if (auto due = paced_.DueAt()) wake = std::min(wake, *due);
      if (!arrivals_.empty()) wake = std::min(wake, arrivals_.front().tick);
      real_ = std::max(real_, std::min(wake, endTick_));
      ++wakeUps_;
      Service(m);
      if (real_ == endTick_) throw machine::MachineStop{0};
      if (!Ready(m) && bursts_) RunAhead(m);
    }
  }

  uint64_t WakeUps() const { return wakeUps_; }
  uint64_t MostAhead() const { return mostAhead_; }

 private:
  static bool Ready(const machine::Machine& m) { return m.ScanCodeQueued() || m.PendingTicks() != 0; }

  void Service(machine::Machine& m) {
    while (!arrivals_.empty() && arrivals_.front().tick <= real_) {
      for (const KeyEvent& e : arrivals_.front().events) paced_.Push(ToScanCodes(e, held_));
      arrivals_.pop_front();
    }
    m.AddTicks(uint32_t(clock_.TakeOwed(real_)));
    paced_.ReleaseDue(m, clock_.Given(), true);
  }

  bool RunAhead(machine::Machine& m) {
    std::optional<uint64_t> due = paced_.DueAt();
    if (!due) return false;
    uint64_t ahead = clock_.TakeAhead(*due, real_);
    if (ahead == 0) return false;
    m.AddTicks(uint32_t(ahead));
    mostAhead_ = std::max(mostAhead_, clock_.Ahead(real_));
    return paced_.ReleaseDue(m, clock_.Given(), true);
  }

  bool bursts_;
  std::deque<Arrival> arrivals_;
  uint64_t endTick_;
  uint64_t real_ = 0;
  GuestClock clock_;
  PacedQueue paced_;
  ModifierState held_;
  uint64_t wakeUps_ = 0;
  uint64_t mostAhead_ = 0;
};

struct Seen {
  std::vector<KeyboardRecorder::Delivery> deliveries;
  uint64_t ticksPassed;
  uint64_t wakeUps;
  uint64_t mostAhead;
};

// A guest that only polls for keys until the host stops it (a host that never does fails the
// test rather than hang it).
Seen RunPollingGuest(bool bursts, const std::vector<Arrival>& arrivals, uint64_t endTick) {
  constexpr int MostPolls = 100000;
  machine::Machine m;
  KeyboardRecorder keyboard(m);
  FakeClockHost host(bursts, arrivals, endTick);
  m.SetHost(&host);
  try {
    for (int polls = 0; polls < MostPolls; ++polls) m.WaitForKey(machine::WaitKind::KeyPoll);
    ADD_FAILURE() << "the host's clock never reached its end";
  } catch (const machine::MachineStop&) {
  }
  m.SetHost(nullptr);
  return {keyboard.deliveries, m.TicksPassed(), host.WakeUps(), host.MostAhead()};
}

std::vector<KeyEvent> Repeated(const std::vector<KeyEvent>& events, int times) {
  std::vector<KeyEvent> all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), events.begin(), events.end());
  return all;
}

TEST(GuestClock, APollingGuestSeesTheSameTicksAndKeysWithBurstsAsWithEveryTick) {
  const std::vector<KeyEvent> hotKey = DefaultSubstitute().chord;
  const KeyEvent a{.key = Key::A};
  const KeyEvent ctrlUp{.key = Key::Up, .mods = {.ctrl = true}};
  struct Case {
    const char* intent;
    std::vector<Arrival> arrivals;
  };
  const std::vector<Case> cases = {
      {"a key after a long quiet wait", {{200, {a}}}},
      {"the hot key's chord after a long quiet wait", {{150, hotKey}}},
      {"a key typed right behind the chord, before its pauses would have passed",
       {{150, hotKey}, {151, {a}}}},
      {"keys typed close together, each with a modifier the guest must see first",
       {{40, {ctrlUp}}, {41, {ctrlUp}}, {41, {ctrlUp}}, {43, {a}}}},
      {"the chord twice in a row, more than may go ahead at once", {{100, Repeated(hotKey, 3)}}},
      {"keys early, then quiet until the end", {{2, {a}}, {5, hotKey}}},
  };
  constexpr uint64_t EndTick = 400;
  for (const Case& c : cases) {
    Seen everyTick = RunPollingGuest(false, c.arrivals, EndTick);
    Seen bursts = RunPollingGuest(true, c.arrivals, EndTick);
    EXPECT_EQ(bursts.deliveries, everyTick.deliveries) << c.intent << ": each byte after as many ticks";
    EXPECT_EQ(everyTick.ticksPassed, EndTick) << c.intent;
    EXPECT_EQ(bursts.ticksPassed, EndTick) << c.intent << ": no tick more, no tick less";
    EXPECT_LE(bursts.mostAhead, GuestClock::MostAhead) << c.intent;
    EXPECT_LT(bursts.wakeUps * 5, everyTick.wakeUps) << c.intent << ": the waiting guest dozes";
  }
}

}  // namespace
}  // namespace host
