#include "screenkit/colours.h"

#include "datasegment/morvel.h"

namespace morvel {

namespace {
// The PC text colours.
enum : uint8_t {
  Black,
  Blue,
  Green,
  Cyan,
  Red,
  Magenta,
  Brown,
  LightGrey,
  DarkGrey,
  LightBlue,
  LightGreen,
  LightCyan,
  LightRed,
  LightMagenta,
  Yellow,
  White,
};

constexpr ColourSettings Defaults{
    .ScreenBackground = Black,
    .ListTextColour = LightCyan,
    .NoticeColour = Yellow,
    .CountColour = Yellow,
    .TodayLineText = Black,
    .TodayLineBackground = Cyan,
    .EventColour = Cyan,
    .TodayColour = Yellow,
    .TomorrowColour = LightGreen,
    .PromptColour = LightRed,
    .LegendBackground = Cyan,
    .LegendKeyColour = Yellow,
    .LegendTextColour = Blue,
    .AccentColour = Red,
    .DialogText = White,
    .DialogBackground = Green,
    .AddBackground = Magenta,
    .AddText = White,
    .PastBackground = Cyan,
    .PastText = Yellow,
    .BarForeground = Black,
    .BarBackground = LightGrey,
    .CalendarBackground = Blue,
    .CalendarDayColour = LightGrey,
    .CalendarWeekendColour = White,
};

constexpr ColourSettings Monochrome{
    .ScreenBackground = Black,
    .ListTextColour = White,
    .NoticeColour = White,
    .CountColour = White,
    .TodayLineText = Black,
    .TodayLineBackground = White,
    .EventColour = White,
    .TodayColour = White,
    .TomorrowColour = White,
    .PromptColour = White,
    .LegendBackground = LightGrey,
    .LegendKeyColour = Black,
    .LegendTextColour = Black,
    .AccentColour = Black,
    .DialogText = White,
    .DialogBackground = Black,
    .AddBackground = LightGrey,
    .AddText = Black,
    .PastBackground = Black,
    .PastText = White,
    .BarForeground = Black,
    .BarBackground = LightGrey,
    .CalendarBackground = Black,
    .CalendarDayColour = White,
    .CalendarWeekendColour = White,
};
}  // namespace

void SetDefaultColours(Morvel& m) {
  m.colours() = Defaults;
}
void MonoColours(Morvel& m) {
  m.colours() = Monochrome;
}

}  // namespace morvel
