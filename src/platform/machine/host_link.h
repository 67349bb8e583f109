#pragma once
#include <cstdint>
#include <string_view>

namespace machine {

class Machine;

enum class WaitKind : uint8_t {
  KeyWait,  // the guest blocks until a key arrives (BIOS key read, DOS console input)
  KeyPoll,  // the guest asked whether a key is waiting and none was
};

// The world outside the machine: a terminal with real time, or a key script with virtual time.
// The machine calls it at its poll points; it feeds the machine through QueueScanCode and
// AddTicks, and may end the machine by throwing MachineStop.
class HostLink {
 public:
  virtual ~HostLink() = default;

  // The guest waits or polls for a key and nothing is queued: bring keys or time, blocking in
  // real time until there is something. Headless, the script is consumed here; when it is used
  // up, the machine stops.
  virtual void Await(Machine& m, WaitKind kind) = 0;
  // Any other poll point: pick up what has arrived without waiting, refresh the display now and then.
  virtual void Poll(Machine&) {}
  // The guest delays for ms milliseconds. Real time sleeps; virtual time returns at once.
  virtual void Delay(Machine&, uint32_t /*ms*/) {}
  // The speaker sounded.
  virtual void Bell() {}
  // A program's last words that the user must see even once the machine's screen is gone (the
  // run-time's error report): the host shows them after it has given its terminal back.
  virtual void Notice(std::string_view /*text*/) {}
};

// The printer on LPT1's port, as the BIOS printer service sees it.
class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  virtual bool Ready() const = 0;
  virtual bool Write(uint8_t byte) = 0;  // false: the byte was not taken (the printer failed)
};

}  // namespace machine
