#include "commands/list_command.h"

#include "codepage/pc_colours.h"
#include "commands/command_io.h"
#include "dates/dates.h"
#include "listview/show_event.h"
#include "platform/runtime/io_error.h"
#include "store/event_file.h"

namespace commands {

namespace {

// NO_COLOR with any text but none turns colours off, as its convention has it.
bool ColourWanted(Mrvcmd& p) {
  if (!IsDevice(p, StandardOutput)) return false;
  std::optional<std::string> noColour = EnvironmentValue(p, "NO_COLOR");
  return !noColour || noColour->empty();
}

}  // namespace

std::string ForegroundSequence(uint8_t colour) {
  return "\x1b[" + std::to_string(codepage::AnsiForegroundOf(colour)) + "m";
}

uint8_t ListCommand(Mrvcmd& p) {
  if (uint8_t code = OpenCommandEventFile(p); code != Done) return code;
  bool colour = ColourWanted(p);
  morvel::StoreState& s = p.store();
  const morvel::ColourSettings& c = p.colours();
  morvel::RefreshToday(p);
  int32_t today = morvel::TodayDayNumber(p);
  morvel::EventWalk walk(p);
  // A file of its header alone has no record to list (the main screen says so on the screen).
  if (walk.Ended(rt::Tested)) return Done;
  std::string line;
  do {
    walk.ReadEvent(rt::Tested);
    if (s.FileProtected) morvel::UnscrambleText(p);
    int32_t distance = morvel::DayDistanceFrom(p, today);
    if (!morvel::InListWindow(p, distance, morvel::ListView::Coming)) continue;
    uint8_t shown = morvel::ComingEventColour(p, distance);
    bool marked = colour && shown != c.EventColour;
    if (marked) WriteBytes(p, StandardOutput, ForegroundSequence(shown));
    line.assign(s.DateBuffer.view());
    line += ' ';
    line += s.TextBuffer.view();
    WriteText(p, StandardOutput, line);
    WriteBytes(p, StandardOutput, marked ? std::string(PlainSequence) + "\n" : std::string("\n"));
  } while (!walk.Ended(rt::Tested));
  return Done;
}

}  // namespace commands
