#include "host/shell/pop_up_schedule.h"

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace host {

namespace {

using WallClock = PopUpSchedule::WallClock;

// The moment of `at` on the day of `day` (local time), the day moved by `days`.
WallClock::time_point OnDay(TimeOfDay at, const tm& day, int days) {
  tm t = day;
  t.tm_mday += days;  // mktime carries it over months and years
  t.tm_hour = at.hour;
  t.tm_min = at.minute;
  t.tm_sec = 0;
  t.tm_isdst = -1;  // whichever is in force on that day
  return WallClock::from_time_t(mktime(&t));
}

}  // namespace

WallClock::time_point NextComing(TimeOfDay at, WallClock::time_point from) {
  time_t seconds = WallClock::to_time_t(std::chrono::floor<std::chrono::seconds>(from));
  tm today{};
  localtime_r(&seconds, &today);
  WallClock::time_point due = OnDay(at, today, 0);
  // A day's clock change may move it either way by an hour: a few days on is always enough.
  for (int days = 1; due < from && days < 4; ++days) due = OnDay(at, today, days);
  return due;
}

PopUpSchedule::PopUpSchedule(const std::vector<TimeOfDay>& times, WallClock::time_point start) {
  for (TimeOfDay at : times) entries_.push_back({at, NextComing(at, start)});
}

std::optional<WallClock::time_point> PopUpSchedule::NextDue() const {
  auto first = std::min_element(entries_.begin(), entries_.end(),
                                [](const Entry& a, const Entry& b) { return a.due < b.due; });
  if (first == entries_.end()) return std::nullopt;
  return first->due;
}

bool PopUpSchedule::TakeDue(WallClock::time_point now) {
  bool came = false;
  for (Entry& entry : entries_) {
    if (entry.due > now) continue;
    came = true;
    entry.due = NextComing(entry.at, now + std::chrono::seconds(1));
  }
  return came;
}

WallClock::time_point PopUpSchedule::Now() {
  WallClock::time_point now = WallClock::now();
  const char* offset = std::getenv("MORVEL_POP_UP_CLOCK_OFFSET");
  if (!offset || !*offset) return now;
  char* end = nullptr;
  long long seconds = std::strtoll(offset, &end, 10);
  if (*end != '\0') return now;
  return now + std::chrono::seconds(seconds);
}

}  // namespace host
