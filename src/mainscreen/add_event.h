#pragma once

namespace morvel {

class Morvel;

// F2 on the main screen: a date (empty: today; a single double quote: the date of the previous
// add), an event text (a single double quote: the previous text; a backslash anywhere, or
// nothing, abandons the entry), whether and how it repeats; then the event or its series is
// appended, the file sorted and rewritten, and beyond 590 events the caution window shown. The
// command loop lists again afterwards.
void AddEventDialog(Morvel& m);

// The warning that the file nears the 600 events the program can handle; the key that closes
// it is swallowed.
void CautionWindow(Morvel& m);

}  // namespace morvel
