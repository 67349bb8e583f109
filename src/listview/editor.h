#pragma once
#include <cstdint>
#include <optional>

namespace morvel {

class Morvel;

// The full-screen event editor of ALT-E: every event of the file on a row of its own, a bar
// moved over them, the date overtyped and the text edited on the bar's row. ESC after a change
// writes the table back, sorted; ALT-A leaves the file as it was. A file without events shows
// an empty page under a blank bar, where the editing keys do nothing, so that ESC, with nothing
// changed, leaves the file as it was too.
void EditEvents(Morvel& m);

// The editor's three help lines on rows 23-25.
void EditorHelp(Morvel& m);
// The cursor's row redrawn from slot BarSlot, unhighlighted or as the bar; EditLine is that row.
void DrawPlainLine(Morvel& m);
void DrawBarLine(Morvel& m);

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

// Where PgUp, PgDn, Home or End (by scan code) take the editor from a page with the bar on
// barSlot, over eventCount events; nothing when the key does nothing there.
std::optional<EditorPage> PageKeyTarget(uint8_t scanCode, int pageTop, int pageBottom, int barSlot,
                                        int eventCount);

}  // namespace morvel
