#include "screenkit/dialog_window.h"

#include "datasegment/morvel.h"
#include "platform/runtime/console.h"

namespace morvel {

void DialogWindow(Morvel& m, int x1, int y1, int x2, int y2, FrameStyle style, uint8_t background,
                  uint8_t text, std::optional<uint8_t> frame) {
  rt::Console con = m.console();
  con.TextBackground(background);
  con.TextColor(text);
  FramedWindow(m, x1, y1, x2, y2, style, background, frame.value_or(text));
}

}  // namespace morvel
