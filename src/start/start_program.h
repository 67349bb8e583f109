#pragma once

#include "platform/dos/programs.h"

namespace morvel {

class Morvel;

// MORVEL's main procedure: a normal run shows the main screen once; a residency option makes
// a resident start.
void StartProgram(Morvel& m);

// The program as it is installed on drive C:.
dos::ProgramImage Image();

}  // namespace morvel
