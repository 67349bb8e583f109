#pragma once

#include "mainscreen/after_command.h"

namespace morvel {

class Morvel;

// The searches of the main screen: each reads the event file itself and leaves what it found in
// the list area until the next command; ESC or an empty answer lists again instead.

// F5: every event whose stored text line (weekday prefix included) contains the keyword, in any
// case, in pages of 20 rows, each full page held by "More...press any key".
AfterCommand FindKeyword(Morvel& m);

// F7: every event of the date typed, whatever separators it was stored with; the list area
// scrolls when they fill it. An invalid date is told and lists again.
AfterCommand FindDate(Morvel& m);

}  // namespace morvel
