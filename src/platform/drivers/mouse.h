#pragma once
// The mouse driver: INT 33h with the functions resident programs rely on.
//
//   0000h reset: AX = FFFFh (a driver is present), BX = the number of buttons; the cursor is
//         hidden (level -1) and the event handler cleared (mask 0, address 0000:0000)
//   0001h show the cursor: the level goes one up, never above 0 (0 = shown)
//   0002h hide the cursor: the level goes one down
//   0014h swap the event handler: CX the new event mask, ES:DX the new handler; the old mask
//         comes back in CX and the old handler in ES:DX
//
// Any other function changes no register. The host has no pointing device to feed it, so no
// event ever happens: the handler is kept, never called, and the cursor is a level only (the
// screen is never touched).
#include <cstddef>
#include <cstdint>

#include "platform/drivers/upper_memory.h"
#include "platform/machine/machine.h"

namespace drivers {

constexpr uint8_t MouseVector = 0x33;
constexpr uint16_t MousePresent = 0xFFFF;  // AX after a reset
constexpr uint16_t MouseButtons = 2;

enum class MouseFunction : uint16_t {
  Reset = 0x0000,
  ShowCursor = 0x0001,
  HideCursor = 0x0002,
  SwapHandler = 0x0014,
};

#pragma pack(push, 1)
// The driver's block, at MouseSegment:0000.
struct MouseBlock {
  uint8_t entry[EntryBytes];     // 00h: the INT 33h routine's stub
  int16_t cursorLevel;           // 10h: 0 shown, below 0 hidden (one lower for each hide)
  uint16_t eventMask;            // 12h: the events the handler asked for
  machine::FarPtr eventHandler;  // 14h: 0000:0000 = none
};
#pragma pack(pop)
static_assert(offsetof(MouseBlock, cursorLevel) == 0x10);
static_assert(offsetof(MouseBlock, eventMask) == 0x12);
static_assert(offsetof(MouseBlock, eventHandler) == 0x14);
static_assert(sizeof(MouseBlock) == 0x18);

constexpr machine::FarPtr MouseEntry{MouseSegment, 0x0000};

// The driver's state in guest memory.
MouseBlock& MouseState(machine::Memory& mem);
const MouseBlock& MouseState(const machine::Memory& mem);

// Loads the driver: its block as after a reset, INT 33h pointing at its entry.
void InstallMouseDriver(machine::Machine& m);

}  // namespace drivers
