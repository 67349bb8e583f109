#pragma once
// The program's command-line parameters, from the command tail in its PSP (80h): the words
// between spaces and tabs (every character up to 20h separates), as the shell handed them over.
// Parameter 0 is the program's own path, from the end of its environment block.
#include <string>

namespace rt {

class Program;

int ParamCount(const Program& p);
// The i-th parameter, from 1; empty past the last.
std::string ParamStr(const Program& p, int i);

}  // namespace rt
