#pragma once

namespace morvel {

class Morvel;

// One record of the full printout: printed with the page layout of the list's printing, and
// echoed in the list window without pausing.
void PrintAllLine(Morvel& m);

}  // namespace morvel
