#pragma once
#include <cstdint>

namespace morvel {

class Morvel;

// One record of the listing (DateBuffer, TextBuffer): listed when the view takes it, coloured
// by its day distance from today (`today`: TodayDayNumber, taken once for the listing), paged 18
// to a screen, and printed when printing is on.
void ShowEvent(Morvel& m, int32_t today);

// The colour of the record in DateBuffer in the coming view, `distance` days from today: today's
// (its date in any of the three forms), tomorrow's, or the other events'.
uint8_t ComingEventColour(Morvel& m, int32_t distance);

// The page header and one event line of a printout, and the page break after 53 lines.
void PrintEventLine(Morvel& m);

}  // namespace morvel
