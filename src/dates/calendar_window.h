#pragma once
#include <cstdint>
#include <string_view>

namespace morvel {

class Morvel;

// The month calendar of ALT-C: a framed box over columns 50-79, rows 5-22 of whatever the
// screen shows, opened on the current month with today's number blinking. Up and Down step
// one month, Left and Right one year, within January 1980 to December 2099; other keys are
// ignored; ESC closes it. It only shows dates: no event is read or changed.
//
// What the caller gets back on return, whoever it is (the command loop, the editor):
// - the screen under the box, byte for byte (characters and attributes);
// - the console's text window, text attribute and cursor position as they were at the call,
//   so that a caller typing into its own window goes on where it stood;
// - LastKey and ExtendedKey as they were at the call (still the ALT-C that opened it), so that
//   the ESC which closed the calendar is never seen as the caller's own ESC.
// When the heap cannot hold the screen under the box, nothing is drawn and it returns at once.
// The heap block it takes is given back before it returns.
void ShowCalendar(Morvel& m);

// A month the calendar shows, and a day of it.
struct CalendarMonth {
  int32_t year;
  int32_t month;  // 1-12
  bool operator==(const CalendarMonth&) const = default;
};
struct CalendarDay {
  int32_t year;
  int32_t month;
  int32_t day;
};

struct MonthNameLength {
  std::string_view name;  // "January" .. "December"
  int length;             // days, 29 for February of a leap year
};
MonthNameLength MonthNameAndLength(CalendarMonth shown);

// The month shown after an extended key (Up, Down, Left, Right by scan code); the same month
// for any other key and for a step that would leave January 1980 to December 2099.
CalendarMonth StepMonth(CalendarMonth shown, uint8_t scanCode);

// The title and the six rows of the day grid of `shown` in the box; today's number blinks
// only in today's month of today's year. Leaves the cursor just behind "ESC to exit...".
void DrawMonth(Morvel& m, CalendarMonth shown, CalendarDay today);

}  // namespace morvel
