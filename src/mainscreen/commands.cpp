#include "mainscreen/commands.h"

#include "dates/calendar_window.h"
#include "mainscreen/add_event.h"
#include "start/morvel.h"

namespace morvel {

AfterCommand RunCommand(Morvel& m, uint8_t scanCode) {
  switch (scanCode) {
    case key::F2:
      AddEventDialog(m);
      return AfterCommand::ListAgain;
    case key::AltC:
      ShowCalendar(m);
      return AfterCommand::Wait;
    default:
      return AfterCommand::Wait;
  }
}

}  // namespace morvel
