#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "platform/machine/config.h"
#include "platform/machine/crtc.h"
#include "platform/machine/far_ptr.h"
#include "platform/machine/fault.h"
#include "platform/machine/host_link.h"
#include "platform/machine/memory.h"
#include "platform/machine/pic.h"
#include "platform/machine/registers.h"

namespace machine {

// Native code: given the registers, it may change them.
using Routine = std::function<void(Registers&)>;

namespace port {
constexpr uint16_t PicCommand = 0x20;
constexpr uint16_t PicMask = 0x21;
constexpr uint16_t KeyboardData = 0x60;
constexpr uint16_t SystemControl = 0x61;  // bit 7: keyboard acknowledge (XT); bits 0-1: speaker
constexpr uint16_t KeyboardStatus = 0x64;
constexpr uint16_t MonoCrtcIndex = 0x3B4;
constexpr uint16_t MonoStatus = 0x3BA;
constexpr uint16_t ColourCrtcIndex = 0x3D4;
constexpr uint16_t ColourStatus = 0x3DA;
}  // namespace port

constexpr uint8_t IntOpcode = 0xCD;  // INT n: the opcode, then n
constexpr uint8_t IretOpcode = 0xCF;
constexpr uint8_t RetfOpcode = 0xCB;

// A routine's code bytes, its stub: the escape 0F FFh and the routine's number, a little-endian
// dword. 0F FFh is UD0, an invalid opcode on every x86 from the 286 on, so no program's code
// holds it. Whoever reserves guest bytes for a routine reserves RoutineStubBytes.
constexpr uint8_t EscapeOpcode[2] = {0x0F, 0xFF};
constexpr uint32_t RoutineStubBytes = 6;

// The simulated PC: memory, native routines as code bytes, interrupt dispatch through the live
// vectors, I/O ports, the interrupt controller, the keyboard controller, the timer and the CRT
// controller. There is no CPU: programs are native code that reach the machine only through
// this class and its memory.
class Machine {
 public:
  explicit Machine(Config config = {});
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const Config& config() const { return config_; }
  Memory& memory() { return memory_; }
  const Memory& memory() const { return memory_; }

  // --- Native routines ---
  // Code is where its bytes are. Installing writes a stub with a new number at `at` (over
  // whatever was there); the routine runs wherever that stub's bytes are called: it is gone
  // once they are overwritten (a freed block reused), and back when they are (a swapped image
  // brought in). A second install, even of the same code, is a routine of its own.
  void InstallRoutine(FarPtr at, Routine routine);
  // The bytes at `at` are a stub of a routine this machine knows.
  bool HasRoutine(FarPtr at) const { return StubAt(at) != nullptr; }
  // A far call: the target's bytes decide. IRET or RETF returns at once, a stub runs its
  // routine with the registers, anything else (a stub of no known routine too) is a fault.
  // The routine runs on its caller's stack: SS:SP come from the running code's registers (the
  // return address is the host's to keep, so SP is the caller's, with no frame below it).
  void Call(FarPtr target, Registers& r);

  // --- The running code's registers ---
  // The registers of the innermost code that runs: a routine's while it runs, a program main's
  // (the set DOS's exec starts it with), or when nothing runs, the machine's own set. Native
  // code changes its registers here (a program that moves its stack); an IRQ's handler starts
  // with a copy.
  Registers& Running() { return *running_; }

  // --- Interrupts ---
  FarPtr Vector(uint8_t n) const { return memory_.Far({0, uint16_t(n * 4)}); }
  void SetVector(uint8_t n, FarPtr target) { memory_.SetFar({0, uint16_t(n * 4)}, target); }
  // INT n: through the live vector, with interrupts disabled on entry and the caller's
  // interrupt flag back on return, as IRET would leave it.
  void Interrupt(uint8_t n, Registers& r);
  // What a hook does to chain: PUSHF and a far call to the handler it replaced. The flag stays
  // as the hook has it; the handler's IRET brings back the hook's.
  void CallHandler(FarPtr handler, Registers& r);
  // INT n with fresh registers (on the caller's stack), for callers that only need the
  // service's side effects.
  Registers Interrupt(uint8_t n, uint16_t ax);

  bool InterruptsEnabled() const { return interruptFlag_; }
  void Cli() { interruptFlag_ = false; }
  void Sti() { interruptFlag_ = true; }

  // --- I/O ports ---
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);
  Pic& pic() { return pic_; }
  Crtc& crtc() { return crtc_; }
  const Crtc& crtc() const { return crtc_; }
  uint64_t StatusReads() const { return status_.Reads(); }

  // --- Hardware interrupts, delivered only at poll points ---
  // A poll point: the host may pick up input, then pending timer ticks and at most one keyboard
  // byte are delivered, each only while IF is set and the controller has had its EOI. The
  // handler is given a copy of the interrupted code's registers (Running; IF set in its flags,
  // as it was) with IF clear in the machine, as INT leaves it; what it changes in the copy stays
  // there, as IRET restores the interrupted code's flags and a handler its registers.
  void Poll();
  // The poll point of a DOS file service (HostLink::ServicePoll): what is pending is delivered
  // as at any poll point.
  void ServicePoll();
  // The guest waits (or polls) for a key: when nothing is queued, the host brings input or time
  // first (headless: the key script); else the host only looks in, as at any poll point. Then
  // what is queued is delivered.
  void WaitForKey(WaitKind kind = WaitKind::KeyWait);
  // The guest delays: the console's delay, a disk operation that takes time. In real time the
  // host sleeps (HostLink::Delay). In virtual time the delay's length passes on the machine's
  // clock: each timer tick that completes is added and delivered at a poll point of its own, and
  // a delay shorter than what is left of a tick is one poll point. What is left over of a tick
  // counts towards the next delay, so ten delays of 100 ms take what one of 1000 ms does.
  void Delay(uint32_t ms);
  void DelayTicks(uint32_t ticks);

  // Fed by the host: a byte from the keyboard, timer ticks that have passed. A byte's serial
  // number (1, 2, 3 ... on this machine, in the order queued) tells the host what became of it
  // (TrackOf).
  uint64_t QueueScanCode(uint8_t code);
  bool ScanCodeQueued() const { return !keyboardQueue_.empty(); }
  void AddTicks(uint32_t n) { pendingTicks_ += n; }
  uint32_t PendingTicks() const { return pendingTicks_; }
  uint64_t TicksDelivered() const { return ticksDelivered_; }
  // Virtual time: every tick added so far, delivered or still pending.
  uint64_t TicksPassed() const { return ticksDelivered_ + pendingTicks_; }

  // --- What became of the keyboard's bytes ---
  // The keyboard's own handler (the BIOS's INT 09h) says it took the byte in the latch: it read
  // it as a key, where a hook in front of it may have kept the byte from it.
  void MarkLatchTaken();
  struct ScanTrack {
    bool delivered;  // its IRQ 1 ran the INT 09h chain, which has returned
    bool taken;      // the keyboard's own handler took it (it may while the chain still runs)
  };
  // The last ScanTracksKept bytes queued are tracked; an older serial, or one not given yet,
  // has no track.
  static constexpr uint64_t ScanTracksKept = 256;
  std::optional<ScanTrack> TrackOf(uint64_t serial) const;

  // --- The world outside ---
  void SetHost(HostLink* host) { host_ = host; }
  HostLink* host() const { return host_; }
  void SetPrinter(PrinterPort* printer) { printer_ = printer; }
  PrinterPort* printer() const { return printer_; }

 private:
  friend class RunningRegisters;

  const Routine* StubAt(FarPtr at) const;
  void DeliverIrq(int line);
  void DeliverIrqs();
  // A delay of `units`, in thousandths of a cycle of the timer's 1.193182 MHz input clock.
  void Pass(uint64_t units);
  void WriteSystemControl(uint8_t v);
  bool Tracked(uint64_t serial) const;
  void MarkScan(uint64_t serial, uint8_t mark);

  Config config_;
  Memory memory_;
  std::deque<Routine> routines_;  // routine n is routines_[n - 1]; never erased, so never moved
  Registers idle_;                // the running registers when no code runs
  Registers* running_ = &idle_;
  bool interruptFlag_ = true;

  Pic pic_;
  Crtc crtc_;
  DisplayStatus status_;
  std::deque<uint8_t> keyboardQueue_;
  uint8_t keyboardLatch_ = 0;
  // Serials: the last byte queued, the last one raised on IRQ 1 (the queue's front is the next),
  // the one in the latch. Each tracked byte's marks sit in the slot of its serial.
  uint64_t lastQueuedSerial_ = 0;
  uint64_t lastRaisedSerial_ = 0;
  uint64_t latchSerial_ = 0;
  std::array<uint8_t, ScanTracksKept> scanMarks_{};
  uint8_t systemControl_ = 0;
  uint32_t pendingTicks_ = 0;
  uint64_t ticksDelivered_ = 0;
  uint64_t delayCarry_ = 0;  // what the delays so far have passed of the tick under way, in Pass's units

  HostLink* host_ = nullptr;
  PrinterPort* printer_ = nullptr;
};

// While it lives, `r` are the running code's registers (Machine::Running); the outer code's
// come back when it ends, however it ends.
class RunningRegisters {
 public:
  RunningRegisters(Machine& m, Registers& r) : m_(m), outer_(m.running_) { m.running_ = &r; }
  ~RunningRegisters() { m_.running_ = outer_; }
  RunningRegisters(const RunningRegisters&) = delete;
  RunningRegisters& operator=(const RunningRegisters&) = delete;

 private:
  Machine& m_;
  Registers* outer_;
};

std::string ToString(FarPtr p);  // "F000:FF53"

}  // namespace machine
