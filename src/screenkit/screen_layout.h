#pragma once

namespace morvel {

class Morvel;

// The main screen's layout, shared by everything drawn on it: the title on row 1, the view
// heading on row 2, the list window on rows 3 to 23 and the key legend on rows 24 and 25.
constexpr int ScreenWidth = 80;
constexpr int ScreenHeight = 25;
constexpr int HeadingRow = 2;
constexpr int ListTop = 3;
constexpr int ListBottom = 23;

// The parts of it that the commands and the editor draw again over their own screens: the
// "Today is" field on row 2 and the key legend on rows 24-25 (which leaves the list window
// active, in the list's colours).
void TodayLine(Morvel& m);
void KeyLegend(Morvel& m);

}  // namespace morvel
