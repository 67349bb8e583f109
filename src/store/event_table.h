#pragma once
#include <cstdint>

#include "datasegment/store_state.h"

namespace morvel {

class Morvel;

// The event table: 600 slots loaded from the event file, changed, sorted and written back whole.
//
// More than 600 records: a load fills slots 1 to 600 and stops; tableOverflow is set and
// overflowRecord names the first record of the file that was left out. StoreEvent on a full
// table keeps nothing and marks the record it was given the same way. SaveTable then writes the
// table's records and after them, unchanged and in their file order, every record of the old
// file from overflowRecord on: nothing is dropped, and only the first 600 records take part in
// a sort, an edit or a flush. The records beyond them are never sorted into place; the list
// still shows them, since it reads the whole file.

void ClearTable(Morvel& m);
// The file into the table in plain form (unscrambled when FileProtected), for the editor.
void LoadTable(Morvel& m);
// The rest of the open file (its header read) into the table in stored form; tested reads.
void LoadTableStored(Morvel& m);
// DateBuffer and the first 69 characters of TextBuffer into slot NextSlot.
void StoreEvent(Morvel& m);
// The wait window, the file reloaded in stored form, sorted by date and by time of day. The
// caller then calls SaveTable.
void SortEventFile(Morvel& m);
// The file rewritten from slots 1 to NextSlot - 1 (empty dates skipped), then recounted. The new
// content replaces the old file only once it is complete. What another copy of MORVEL added to
// the file since the table was loaded follows the table's records, and what it removed from
// the file leaves the table too (save.cpp).
void SaveTable(Morvel& m);

// The two passes of SortEventFile over slots 1 to SortLimit - 1.
void SortByDate(Morvel& m);
void SortByTime(Morvel& m);
// The first gap of both sorts for a SortLimit; 0 when there is nothing to sort.
int FirstGap(int sortLimit);

}  // namespace morvel
