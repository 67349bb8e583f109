#include "datasegment/morvel.h"
#include "store/event_table.h"

namespace morvel {

void ClearTable(Morvel& m) {
  StoreState& s = m.store();
  for (int slot = 1; slot <= EventTableSlots; ++slot) {
    s.Slot(slot).date.Clear();
    s.Slot(slot).text.Clear();
  }
  // An empty table holds nothing of any file, so nothing is left to carry over either.
  s.tableOverflow = 0;
  s.overflowRecord = 0;
  s.recordsRead = 0;
  s.printsWhole = 0;
}

void StoreEvent(Morvel& m) {
  StoreState& s = m.store();
  if (s.NextSlot > EventTableSlots) {
    // The record just read is the first one the table cannot keep: SaveTable carries it and the
    // rest of the file over as they stand.
    if (!s.tableOverflow) {
      s.tableOverflow = 1;
      s.overflowRecord = s.recordsRead;
    }
    return;
  }
  if (s.NextSlot < 1) s.NextSlot = 1;
  s.Slot(s.NextSlot).date = s.DateBuffer;
  s.Slot(s.NextSlot).text = rt::Copy(s.TextBuffer, 1, TableTextLength);
  ++s.NextSlot;
}

}  // namespace morvel
