#pragma once
#include <cstdint>
#include <string_view>

#include "datasegment/date_state.h"
#include "mainscreen/after_command.h"

namespace morvel {

class Morvel;

// F6, the flush & more menu: flush the events before a date, one by one, of one date or all
// (optionally into the archive), change the days notice the file keeps, or use another event
// file. Options 1 to 3 and 5 load the file into the event table and rewrite it with SaveTable;
// every archiving is done before the rewrite. ESC or an empty answer changes nothing.
AfterCommand FlushMenu(Morvel& m);

// Option 1's walk over the event file, the cut-off date in SearchText: each record dated on the
// cut-off or later kept in the table from slot 1, every other one flushed (appended to the
// archive first when ArchiveRequested). The caller then rewrites the file with SaveTable.
void FlushPriorToCutOff(Morvel& m);

// At (1, 4) of the current window: "....end. Updating event file.", then a second's pause.
void EndUpdateNotice(Morvel& m);

// A date text as one number, year, month and day, so that a later date has the larger key;
// 0 for a text that does not form a number.
int32_t FlushKey(std::string_view date, DateOrder order);

}  // namespace morvel
