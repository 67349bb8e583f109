#pragma once

namespace morvel {

class Morvel;

// One record of the listing (DateBuffer, TextBuffer): listed when the view takes it, coloured
// by its day distance, paged 18 to a screen, and printed when printing is on.
void ShowEvent(Morvel& m);

// The page header and one event line of a printout, and the page break after 53 lines.
void PrintEventLine(Morvel& m);

}  // namespace morvel
