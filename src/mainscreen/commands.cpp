#include "mainscreen/commands.h"

#include "datasegment/morvel.h"
#include "dates/calendar_window.h"
#include "listview/editor.h"
#include "mainscreen/add_event.h"
#include "mainscreen/flush_menu.h"
#include "mainscreen/printing.h"
#include "mainscreen/search.h"
#include "mainscreen/views.h"
#include "platform/bios/scan_codes.h"

namespace morvel {

namespace {
namespace scan = bios::keyboard::scan;
// Alt with a letter gives the letter's scan code.
constexpr uint8_t AltE = scan::E;
constexpr uint8_t AltC = scan::C;
}  // namespace

AfterCommand RunCommand(Morvel& m, uint8_t scanCode) {
  switch (scanCode) {
    case scan::F2: AddEventDialog(m); return AfterCommand::ListAgain;
    case AltE: EditEvents(m); return AfterCommand::ListAgain;
    case AltC: ShowCalendar(m); return AfterCommand::Wait;
    case scan::F6: return FlushMenu(m);
    case scan::F8: PrintMenu(m); return AfterCommand::ListAgain;
    case scan::F3: return ViewPastDays(m);
    case scan::F4: return ViewAllEvents(m);
    case scan::F5: return FindKeyword(m);
    case scan::F7: return FindDate(m);
    case scan::F9: return ChangeDaysNotice(m);
    case scan::F10: return ListAgain(m);
    default: return AfterCommand::Wait;
  }
}

}  // namespace morvel
