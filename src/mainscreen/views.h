#pragma once

#include "mainscreen/after_command.h"

namespace morvel {

class Morvel;

// The commands that only choose what the next listing shows; every one of them lists again.

// F3: asks for a number of days; the next listing shows the events from that many days ago up
// to today. An empty answer, ESC or an answer that is not a whole number lists the coming view.
AfterCommand ViewPastDays(Morvel& m);

// F4: the next listing shows every event of the file.
AfterCommand ViewAllEvents(Morvel& m);

// F10: the coming view listed again.
AfterCommand ListAgain(Morvel& m);

// F9: asks for a new days notice, which holds for the rest of the visit (the file keeps its
// own). A negative notice shows the past view once and is the coming view's limit afterwards.
AfterCommand ChangeDaysNotice(Morvel& m);

}  // namespace morvel
