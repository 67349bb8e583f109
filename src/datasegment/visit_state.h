#pragma once
#include <cstdint>

#include "platform/runtime/strings.h"
#include "platform/runtime/text_file.h"

namespace morvel {

#pragma pack(push, 1)
// One visit of the main screen: what it keeps from its start to its end, and the state of the
// listing and the commands.
struct VisitState {
  rt::Str<255> EventFileName;  // also the current event file
  int16_t DefaultDaysNotice;   // the visit's days notice
  uint8_t ViewPast;            // flags of the next listing
  uint8_t ViewAll;
  uint8_t Printing;
  uint16_t ListRow;          // row counter of the list window, from 1
  uint16_t PrintRow;         // event lines on the current paper page
  rt::Str<10> PreviousDate;  // the last event added in this visit
  rt::Str<80> PreviousText;
  rt::Str<60> SearchText;
  uint8_t SavedTextAttr;  // the interrupted screen's attribute and cursor
  uint8_t SavedCursorColumn;
  uint8_t SavedCursorRow;
  char RepeatKind;  // the add dialog's answer to "Duplicate? [N] "
  int16_t RepeatCount;

  // Our own:
  uint8_t monoRequested;  // the M option was given
  uint8_t printerFailed;  // a printout met a failing printer; the rest of it is dropped
};

// The printer, the DOS device LPT1, open for the whole program.
struct PrinterState {
  rt::TextFileRec lpt1;
};
#pragma pack(pop)

}  // namespace morvel
