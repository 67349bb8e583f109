#include "platform/drivers/mouse.h"

namespace drivers {

namespace {

using machine::FarPtr;
using machine::Machine;
using machine::Registers;

constexpr int16_t CursorShown = 0;
constexpr int16_t CursorHiddenOnce = -1;

struct EventHandler {
  uint16_t mask;
  FarPtr handler;
};

void Reset(MouseBlock& b) {
  b.cursorLevel = CursorHiddenOnce;
  b.eventMask = 0;
  b.eventHandler = {};
}

// A show only undoes a hide: the level stops at shown, so after two shows in a row one hide
// hides the cursor again.
void ShowCursor(MouseBlock& b) {
  if (b.cursorLevel < CursorShown) ++b.cursorLevel;
}

void HideCursor(MouseBlock& b) {
  --b.cursorLevel;
}

EventHandler SwapHandler(MouseBlock& b, EventHandler next) {
  EventHandler old{b.eventMask, b.eventHandler};
  b.eventMask = next.mask;
  b.eventHandler = next.handler;
  return old;
}

void MouseService(Machine& m, Registers& r) {
  MouseBlock& b = MouseState(m.memory());
  switch (MouseFunction(r.ax)) {
    case MouseFunction::Reset:
      Reset(b);
      r.ax = MousePresent;
      r.bx = MouseButtons;
      break;
    case MouseFunction::ShowCursor: ShowCursor(b); break;
    case MouseFunction::HideCursor: HideCursor(b); break;
    case MouseFunction::SwapHandler: {
      EventHandler old = SwapHandler(b, {r.cx, {r.es, r.dx}});
      r.cx = old.mask;
      r.es = old.handler.seg;
      r.dx = old.handler.off;
      break;
    }
    default: break;
  }
}

}  // namespace

MouseBlock& MouseState(machine::Memory& mem) {
  return mem.At<MouseBlock>({MouseSegment, 0});
}
const MouseBlock& MouseState(const machine::Memory& mem) {
  return mem.At<MouseBlock>({MouseSegment, 0});
}

void InstallMouseDriver(Machine& m) {
  Reset(MouseState(m.memory()));
  m.InstallRoutine(MouseEntry, [&m](Registers& r) { MouseService(m, r); });
  m.SetVector(MouseVector, MouseEntry);
}

}  // namespace drivers
