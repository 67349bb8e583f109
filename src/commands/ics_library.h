#pragma once
#include <string>

namespace ics {

// libical is loaded when a calendar command first needs it, not at every start of morvel: the
// library brings ICU and the shared C++ library with it, whose loading costs more than a whole
// visit of a small event file. True when it is there; otherwise false and `error` says why.
bool LoadLibical(std::string& error);

}  // namespace ics
