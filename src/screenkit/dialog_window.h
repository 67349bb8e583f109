#pragma once
#include <cstdint>
#include <optional>

#include "video/windows.h"

namespace morvel {

class Morvel;

// A dialog's window: the console's colours set to text on background, and a FramedWindow drawn
// in the same pair, left as the console's text window, so that what the dialog writes next is
// in its colours. A dialog whose frame stands in another colour names it as frame.
void DialogWindow(Morvel& m, int x1, int y1, int x2, int y2, FrameStyle style, uint8_t background,
                  uint8_t text, std::optional<uint8_t> frame = std::nullopt);

}  // namespace morvel
