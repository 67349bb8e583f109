#pragma once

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

}  // namespace morvel
