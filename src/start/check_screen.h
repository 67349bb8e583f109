#pragma once

namespace morvel {

class Morvel;

// A small screen that shows the host terminal path at work: the colour table, the frame styles,
// the code-page glyphs and an echo of every key with the shift flags. ESC leaves it.
void CheckScreen(Morvel& m);

}  // namespace morvel
