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
  // real time until there is something. Headless, this is where the script is read; when it is
  // used up, the machine stops.
  virtual void Await(Machine& m, WaitKind kind) = 0;
  // Any other poll point (a program that computes and polls, each tick of a delay, and a DOS
  // file service unless ServicePoll says otherwise): pick up what has arrived without waiting,
  // refresh the display now and then.
  virtual void Poll(Machine&) {}
  // The one poll point of a DOS file service, made while InDOS is set so that time can reach a
  // busy DOS. The service takes no time of its own there: a host that types keys at a busy
  // program's poll points (a key script) brings time here, not keys, or its keys would run as
  // far ahead as the code makes DOS calls. By default it is a poll point like any other.
  virtual void ServicePoll(Machine& m) { Poll(m); }
  // Real time: the host's clock makes the ticks, and a delay is the host's to sleep (Delay).
  // Virtual time (the default): ticks pass only when the host adds them, and the machine lets a
  // delay's ticks pass itself, one at each of the delay's poll points.
  virtual bool RealTime() const { return false; }
  // In real time only: the guest delays for ms milliseconds; the host sleeps that long, polling
  // the machine as ticks and keys come.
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
