#pragma once
#include <string_view>

namespace morvel {

class Morvel;

// The printer is the DOS device LPT1, opened at program start and kept open to the end.
void OpenPrinter(Morvel& m);

// Printer output for a printout. A printer that fails or is not ready stops the printout with
// one notice on the screen; the listing and the visit go on, and the rest of this printout is
// dropped (see StartPrintout).
void PrintText(Morvel& m, std::string_view text);
void PrintLine(Morvel& m, std::string_view text = {});
// A new printout: a printer failure of an earlier one is forgotten.
void StartPrintout(Morvel& m);

constexpr char FormFeed = 12;

}  // namespace morvel
