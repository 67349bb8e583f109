#pragma once
#include <string>

#include "datasegment/store_state.h"

// The editor's row and slot operations, shared by its opening and its keys.

namespace morvel {

class Morvel;

// The editor's 19-row window on screen rows 3-21.
constexpr int EditRows = 19;

// A page of the editor: the slots taken as its first and last, the slot under the bar and the
// window row the bar is drawn on.
struct EditorPage {
  int top;
  int bottom;
  int barSlot;
  int barRow;
  bool operator==(const EditorPage&) const = default;
};

// The events the bar moves over: EventCount, within the table's 600 slots (the records of a
// larger file beyond them are carried over by the save untouched).
int LastEventSlot(Morvel& m);

// The slot under the bar; none for slot 0 (End on an empty file) or past the table, which read
// as empty and keep nothing.
EventRecord* BarRecord(Morvel& m);
// A slot as its row: date, one space, text, at most 79 characters.
std::string SlotRow(Morvel& m, int slot);
// EditLine back into the bar's slot: the date from columns 1-10, the text from column 12.
void StoreEditLine(Morvel& m);

void PlainColours(Morvel& m);  // EventColour on ScreenBackground
void BarColours(Morvel& m);    // BarForeground on BarBackground
// The cursor's row cleared in the plain colours, EditLine written over it in the bar colours
// and stored back into the slot.
void RewriteBar(Morvel& m);

// The window's rows moved by one, the row that comes free blank in the text attribute.
enum class Scroll { Up, Down };
void ScrollEditWindow(Morvel& m, Scroll direction);

// The cursor's row redrawn from slot BarSlot, unhighlighted or as the bar; EditLine is that row.
void DrawPlainLine(Morvel& m);
void DrawBarLine(Morvel& m);

// Slots first to last drawn plain from window row 1, one a row; BarSlot is the last one after.
void DrawSlots(Morvel& m, int first, int last);
// The window cleared, then the page drawn and the bar put on it.
void ShowPage(Morvel& m, const EditorPage& page);

}  // namespace morvel
