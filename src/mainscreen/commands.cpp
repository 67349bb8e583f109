#include "mainscreen/commands.h"

#include "datasegment/morvel.h"
#include "dates/calendar_window.h"
#include "listview/editor.h"
#include "mainscreen/add_event.h"
#include "mainscreen/flush_menu.h"
#include "mainscreen/printing.h"
#include "mainscreen/search.h"
#include "mainscreen/views.h"

namespace morvel {

AfterCommand RunCommand(Morvel& m, uint8_t scanCode) {
  switch (scanCode) {
    case key::F2:
      AddEventDialog(m);
      return AfterCommand::ListAgain;
    case key::AltE:
      EditEvents(m);
      return AfterCommand::ListAgain;
    case key::AltC:
      ShowCalendar(m);
      return AfterCommand::Wait;
    case key::F6:
      return FlushMenu(m);
    case key::F8:
      PrintMenu(m);
      return AfterCommand::ListAgain;
    case key::F3:
      return ViewPastDays(m);
    case key::F4:
      return ViewAllEvents(m);
    case key::F5:
      return FindKeyword(m);
    case key::F7:
      return FindDate(m);
    case key::F9:
      return ChangeDaysNotice(m);
    case key::F10:
      return ListAgain(m);
    default:
      return AfterCommand::Wait;
  }
}

}  // namespace morvel
