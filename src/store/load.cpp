#include "datasegment/morvel.h"
#include "datasegment/screen_input_state.h"
#include "platform/runtime/console.h"
#include "platform/runtime/text_file.h"
#include "screenkit/dialog_window.h"
#include "store/event_file.h"
#include "store/event_table.h"

// Loading the event file into the table. Each load fills at most the 600 slots; when records
// remain, it stops and notes the first one left out (see event_table.h).

namespace morvel {

namespace {
constexpr int WaitLeft = 8;
constexpr int WaitTop = 8;
constexpr int WaitRight = 40;
constexpr int WaitBottom = 12;
constexpr int WaitColumn = 3;
constexpr int WaitRow = 2;
constexpr std::string_view WaitText = "WAIT...sorting data base";

// The record after the last one read could not be loaded.
void NoteRecordsLeft(Morvel& m) {
  StoreState& s = m.store();
  if (EventFileEnded(m)) return;
  s.tableOverflow = 1;
  s.overflowRecord = s.recordsRead + 1;
}

// The records into the table for the editor's load and for the sort: from slot 1, a record per
// slot, read first and the end tested after, so a file with a header alone yields one empty slot.
int LoadSlots(Morvel& m, bool unscramble) {
  StoreState& s = m.store();
  int slot = 1;
  do {
    ReadEvent(m);
    if (unscramble) UnscrambleText(m);
    s.Slot(slot).date = s.DateBuffer;
    s.Slot(slot).text = rt::Copy(s.TextBuffer, 1, TableTextLength);
    ++slot;
  } while (!EventFileEnded(m) && slot <= EventTableSlots);
  if (slot > EventTableSlots) NoteRecordsLeft(m);
  return slot;
}
}  // namespace

void LoadTable(Morvel& m) {
  StoreState& s = m.store();
  // The file from its first record, and an empty table.
  OpenEventFile(m);
  ParseHeader(m);
  ClearTable(m);
  // Every record into the table, its text unscrambled when the file has a password.
  int slot = LoadSlots(m, s.FileProtected);
  s.NextSlot = uint16_t(slot);
  rt::TextFile(m, s.eventFileRec).Close(rt::Untested);
}

void LoadTableStored(Morvel& m) {
  StoreState& s = m.store();
  rt::TextFile f(m, s.eventFileRec);
  // The caller read the header: the records from here on are the file's first ones.
  s.recordsRead = 0;
  s.tableOverflow = 0;
  s.overflowRecord = 0;
  // The table from slot 1.
  s.NextSlot = 1;
  // Every record as stored. Past a full table nothing more is needed: the rest of the file is
  // carried over as it is.
  do {
    ReadEvent(m, rt::Tested);
    StoreEvent(m);
  } while (!EventFileEnded(m, rt::Tested) && !s.tableOverflow);
  f.Close(rt::Tested);
}

void SortEventFile(Morvel& m) {
  StoreState& s = m.store();
  const ColourSettings& c = m.colours();
  rt::Console con = m.console();
  // The wait window, left on the screen for the caller to redraw. Drawing it is the sort's
  // first step, before the file is read, for every caller alike (an addition, the editor's
  // save); so the store draws it, with the screen kit's dialog window.
  DialogWindow(m, WaitLeft, WaitTop, WaitRight, WaitBottom, DoubleFrame, c.DialogBackground, c.DialogText);
  con.GotoXY(WaitColumn, WaitRow);
  con.Write(WaitText);
  // The whole file into the table as stored, the slot after the last one the sorts' limit.
  OpenEventFile(m);
  ParseHeader(m);
  ClearTable(m);
  s.SortLimit = uint16_t(LoadSlots(m, false));
  rt::TextFile(m, s.eventFileRec).Close(rt::Untested);
  // By date, then by the time at the start of the text.
  SortByDate(m);
  SortByTime(m);
  s.NextSlot = s.SortLimit;
}

}  // namespace morvel
