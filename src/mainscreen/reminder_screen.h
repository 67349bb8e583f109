#pragma once

namespace morvel {

class Morvel;

// One visit of the main screen: the interrupted screen saved, the command line read, the event
// file opened (or made by the first-run set-up), the password asked, the title, count and
// legend drawn, the coming events listed, then commands until F1 or ESC, and the interrupted
// screen, cursor and attribute put back.
void ReminderScreen(Morvel& m);

// What a visit takes from the command line, over the defaults: the event file's name, the date
// order, the near end of the coming view and the colours (monoRequested: the caller's to apply).
void ReadVisitArguments(Morvel& m);
// A command line of more words than this names no event file and sets nothing but residency.
constexpr int MaxVisitArguments = 5;

// The end of a visit, as F1 or ESC have it: the event file read-only again, the interrupted
// screen, cursor and attribute put back.
void EndVisit(Morvel& m);

// The listing cycle over the whole event file, in the current view.
void ListEvents(Morvel& m);

}  // namespace morvel
