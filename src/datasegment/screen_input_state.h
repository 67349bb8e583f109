#pragma once
#include <cstdint>

#include "platform/runtime/strings.h"

namespace morvel {

#pragma pack(push, 1)
// The 25 colour settings of every screen of the program; each one of the 16 PC text colours.
struct ColourSettings {
  uint8_t ScreenBackground;
  uint8_t ListTextColour;
  uint8_t NoticeColour;
  uint8_t CountColour;
  uint8_t TodayLineText;
  uint8_t TodayLineBackground;
  uint8_t EventColour;
  uint8_t TodayColour;
  uint8_t TomorrowColour;
  uint8_t PromptColour;
  uint8_t LegendBackground;
  uint8_t LegendKeyColour;
  uint8_t LegendTextColour;
  uint8_t AccentColour;
  uint8_t DialogText;
  uint8_t DialogBackground;
  uint8_t AddBackground;
  uint8_t AddText;
  uint8_t PastBackground;
  uint8_t PastText;
  uint8_t BarForeground;
  uint8_t BarBackground;
  uint8_t CalendarBackground;
  uint8_t CalendarDayColour;
  uint8_t CalendarWeekendColour;
};
static_assert(sizeof(ColourSettings) == 25);

// The last key read and the last line entered, shared by every dialog.
struct KeyInputState {
  char LastKey;
  uint8_t ExtendedKey;
  rt::Str<80> InputText;
};
#pragma pack(pop)

}  // namespace morvel
