#pragma once

namespace morvel {

class Morvel;

// F8, the print menu: the whole event file or the coming view is printed by the next listing.
// The menu only turns printing on; ESC, an empty answer, "3" and any other answer print nothing.
void PrintMenu(Morvel& m);

// One record of the full printout: printed with the page layout of the list's printing, and
// echoed in the list window without pausing.
void PrintAllLine(Morvel& m);

}  // namespace morvel
