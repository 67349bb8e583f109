#include "screenkit/screen_layout.h"

#include <string>
#include <string_view>

#include "datasegment/morvel.h"
#include "platform/runtime/console.h"
#include "video/screen.h"

namespace morvel {

void TodayLine(Morvel& m) {
  const DateState& d = m.dates();
  const ColourSettings& c = m.colours();
  DirectWrite(m, " Today is " + d.TodayName.str() + " " + d.TodayText.str() + " ", 2, 55,
              uint8_t((c.TodayLineBackground & 7) << 4 | c.TodayLineText));
}

void KeyLegend(Morvel& m) {
  const ColourSettings& c = m.colours();
  rt::Console con = m.console();
  con.Window(1, 24, ScreenWidth, 25);
  con.TextBackground(c.LegendBackground);
  con.ClrScr();
  con.GotoXY(1, 1);
  auto piece = [&](std::string_view key, std::string_view text, uint8_t textColour) {
    con.TextColor(c.LegendKeyColour);
    con.Write(key);
    con.TextColor(textColour);
    con.Write(text);
  };
  piece(" F1", "-EXIT", c.LegendTextColour);
  piece("   ALT-E", "-EDIT", c.AccentColour);
  piece("   F2", "-Add Event", c.LegendTextColour);
  piece("  F3", "-View Past", c.LegendTextColour);
  piece("  F4", "-View ALL", c.LegendTextColour);
  piece("   F5", "-Find Event", c.LegendTextColour);
  con.GotoXY(1, 2);
  piece(" F6", "-Flush & MORE", c.LegendTextColour);
  piece("  F7", "-Find Date", c.LegendTextColour);
  piece("  F8", "-Print Events", c.LegendTextColour);
  piece(" F9", "-# Days Notice", c.LegendTextColour);
  piece(" F10", "-List Again", c.LegendTextColour);
  con.TextColor(c.ListTextColour);
  con.TextBackground(c.ScreenBackground);
  con.Window(1, ListTop, ScreenWidth, ListBottom);
}

}  // namespace morvel
