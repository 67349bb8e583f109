/*
 * Checks that scan codes reach the machine group by group: ReleaseDue hands over the next group
 * once the machine has taken the bytes of the one before and that group's pause, counted in ticks,
 * has run out. The tests push groups, take bytes with Poll as a guest would, and pass ticks of
 * their own choosing, so no real clock is involved. A KeyboardRecorder on the machine gives the
 * bytes in the order they were taken.
 */
#include "host/keys/paced_queue.h"

#include <gtest/gtest.h>

#include "host/keyboard_recorder.h"

namespace host {
namespace {

using testing::KeyboardRecorder;

// Ctrl-Up as a terminal without modifier reports gives it.
const std::vector<ScanStep> CtrlUp = {{{0x1D}, 1}, {{0xE0, 0x48, 0xE0, 0xC8}, 1}, {{0x9D}, 1}};

TEST(PacedQueue, ReleasesAGroupOnlyWhenThePreviousIsTakenAndItsPauseHasPassed) {
  machine::Machine m;
  KeyboardRecorder keyboard(m);
  PacedQueue queue;
  queue.Push(CtrlUp);

  struct Step {
    uint64_t tick;
    bool pollFirst;  // the guest takes one byte before the call
    bool released;
    const char* intent;
  };
  // A pause counts from the ReleaseDue call that finds the group taken: tick 5 with a pause of 1
  // puts the next group at 6. The grey key is four bytes, so it takes four polls at tick 9 before
  // its pause starts and the last group is due at 10.
  const std::vector<Step> steps = {
      {0, false, true, "the first group goes at once"},
      {5, false, false, "not while the machine still holds its byte, however late"},
      {5, true, false, "taken at tick 5: its pause starts now"},
      {6, false, true, "a tick later the next group goes"},
      {9, true, false, "one byte of four taken: wait"},
      {9, true, false, "two"},
      {9, true, false, "three"},
      {9, true, false, "all four taken at tick 9: the pause starts"},
      {10, false, true, "the last group"},
      {20, false, false, "nothing left"},
  };
  for (const Step& s : steps) {
    if (s.pollFirst) m.Poll();
    EXPECT_EQ(queue.ReleaseDue(m, s.tick), s.released) << s.intent;
  }
  // The last group is still in the machine; this poll takes it so that the recorder has its byte
  // too.
  m.Poll();
  EXPECT_EQ(keyboard.Bytes(), (std::vector<uint8_t>{0x1D, 0xE0, 0x48, 0xE0, 0xC8, 0x9D}));
  EXPECT_TRUE(queue.Empty());
}

TEST(PacedQueue, DueAtTellsARealTimeLoopWhenToWake) {
  machine::Machine m;
  KeyboardRecorder keyboard(m);
  PacedQueue queue;
  EXPECT_EQ(queue.DueAt(), std::nullopt) << "nothing waits";
  queue.Push(CtrlUp);
  EXPECT_EQ(queue.DueAt(), 0u) << "the first group is due at once";
  queue.ReleaseDue(m, 3);
  EXPECT_EQ(queue.DueAt(), std::nullopt) << "unknown until the machine has taken the byte";
  m.Poll();
  // The queue meets the machine in this call, so the byte taken just before is noticed here: 4 + 1
  // gives 5.
  queue.ReleaseDue(m, 4);
  EXPECT_EQ(queue.DueAt(), 5u) << "taken at tick 4, paused one tick";
}

TEST(PacedQueue, UnpausedGroupsFollowAsSoonAsTaken) {
  machine::Machine m;
  KeyboardRecorder keyboard(m);
  PacedQueue queue;
  queue.Push({{{0x1E, 0x9E}, 0}, {{0x30, 0xB0}, 0}});
  EXPECT_TRUE(queue.ReleaseDue(m, 0));
  m.Poll();
  EXPECT_FALSE(queue.ReleaseDue(m, 0)) << "one byte of the first key still queued";
  m.Poll();
  EXPECT_TRUE(queue.ReleaseDue(m, 0)) << "no pause: same tick";
}

TEST(PacedQueue, APauseOutlastsAnEmptyQueue) {
  machine::Machine m;
  KeyboardRecorder keyboard(m);
  PacedQueue queue;
  queue.Push({{{0x1D}, 1}});  // Ctrl pressed alone
  EXPECT_TRUE(queue.ReleaseDue(m, 0));
  m.Poll();
  // Releases nothing but finds Ctrl taken, which starts its pause at tick 0 and makes the key
  // pushed next due at 1.
  EXPECT_FALSE(queue.ReleaseDue(m, 0));
  queue.Push({{{0x1E, 0x9E}, 0}});  // a key typed at once after it
  EXPECT_FALSE(queue.ReleaseDue(m, 0)) << "the guest must see Ctrl held for a tick first";
  EXPECT_TRUE(queue.ReleaseDue(m, 1));
}

TEST(PacedQueue, AGuestInAKeyWaitIsGivenEachGroupWithoutThePause) {
  machine::Machine m;
  KeyboardRecorder keyboard(m);
  PacedQueue queue;
  queue.Push(CtrlUp);
  EXPECT_TRUE(queue.ReleaseDue(m, 0, false));
  m.Poll();
  EXPECT_TRUE(queue.ReleaseDue(m, 0, false)) << "Ctrl taken: the grey key at once, in the same tick";
  EXPECT_FALSE(queue.ReleaseDue(m, 0, false)) << "but never before the machine took the group before";
  for (int i = 0; i < 4; ++i) m.Poll();
  // The same group is refused and then given within one tick: a pause that has started is passed
  // over when the last argument is false.
  EXPECT_FALSE(queue.ReleaseDue(m, 0, true)) << "a polling guest waits for the pause, counted from now";
  EXPECT_TRUE(queue.ReleaseDue(m, 0, false)) << "a waiting guest need not";
}

TEST(PacedQueue, HoldsFifteenKeysAsTheBiosBufferDoes) {
  machine::Machine m;
  KeyboardRecorder keyboard(m);
  PacedQueue queue;
  const std::vector<ScanStep> letter = {{{0x1E, 0x9E}, 0}};
  const std::vector<ScanStep> capital = {{{0x2A}, 1}, {{0x1E, 0x9E}, 1}, {{0xAA}, 1}};
  // The true marks a key that counts against the capacity. One key fewer than the capacity goes
  // in, leaving a slot for the capital.
  for (size_t i = 0; i + 1 < PacedQueue::KeyCapacity; ++i) EXPECT_TRUE(queue.Push(letter, true));
  EXPECT_TRUE(queue.Push(capital, true)) << "the fifteenth key, however many groups it has";
  EXPECT_TRUE(queue.Full());
  EXPECT_FALSE(queue.Push(letter, true)) << "the sixteenth is refused";
  EXPECT_TRUE(queue.Push({{{0x1D}, 1}})) << "a modifier going down is never refused";
  EXPECT_TRUE(queue.Push({{{0x9E}, 0}})) << "nor a key coming up";

  EXPECT_TRUE(queue.ReleaseDue(m, 0));
  EXPECT_FALSE(queue.Full()) << "a key's slot is free once its last group has gone";
  // Emptying the machine before each call and moving the tick on lets the pauses run out, so the
  // loop comes to an end.
  for (uint64_t tick = 0; !queue.Empty(); ++tick) {
    while (m.ScanCodeQueued()) m.Poll();
    queue.ReleaseDue(m, tick);
  }
  while (m.ScanCodeQueued()) m.Poll();
  std::vector<uint8_t> expected;
  for (size_t i = 0; i + 1 < PacedQueue::KeyCapacity; ++i) expected.insert(expected.end(), {0x1E, 0x9E});
  expected.insert(expected.end(), {0x2A, 0x1E, 0x9E, 0xAA, 0x1D, 0x9E});
  EXPECT_EQ(keyboard.Bytes(), expected);
}

}  // namespace
}  // namespace host
