#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

#include "platform/machine/config.h"
#include "platform/machine/crtc.h"
#include "platform/machine/fault.h"
#include "platform/machine/far_ptr.h"
#include "platform/machine/host_link.h"
#include "platform/machine/memory.h"
#include "platform/machine/pic.h"
#include "platform/machine/registers.h"

namespace machine {

// Native code at a far address: given the registers, it may change them.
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

// The simulated PC: memory, native routines at far addresses, interrupt dispatch through the
// live vectors, I/O ports, the interrupt controller, the keyboard controller, the timer and the
// CRT controller. There is no CPU: programs are native code that reach the machine only
// through this class and its memory.
class Machine {
 public:
  explicit Machine(Config config = {});
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const Config& config() const { return config_; }
  Memory& memory() { return memory_; }
  const Memory& memory() const { return memory_; }

  // --- Native routines ---
  void InstallRoutine(FarPtr at, Routine routine);
  bool HasRoutine(FarPtr at) const { return routines_.contains(at.Linear()); }
  // Forget every routine whose address lies in [linearBegin, linearEnd): its memory was freed.
  void RemoveRoutines(uint32_t linearBegin, uint32_t linearEnd);
  // A far call: the routine at the target runs; a target byte of IRET or RETF returns at once;
  // anything else is a fault.
  void Call(FarPtr target, Registers& r);

  // --- Interrupts ---
  FarPtr Vector(uint8_t n) const { return memory_.Far({0, uint16_t(n * 4)}); }
  void SetVector(uint8_t n, FarPtr target) { memory_.SetFar({0, uint16_t(n * 4)}, target); }
  // INT n: through the live vector, with interrupts disabled on entry and the caller's
  // interrupt flag back on return, as IRET would leave it.
  void Interrupt(uint8_t n, Registers& r);
  // What a hook does to chain: PUSHF and a far call to the handler it replaced. The flag stays
  // as the hook has it; the handler's IRET brings back the hook's.
  void CallHandler(FarPtr handler, Registers& r);
  // INT n with fresh registers, for callers that only need the service's side effects.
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
  // byte are delivered, each only while IF is set and the controller has had its EOI.
  void Poll();
  // The guest waits (or polls) for a key: when no scan code is queued, the host brings input or
  // time first (headless: the key script). Then a poll point.
  void WaitForKey(WaitKind kind = WaitKind::KeyWait);
  void Delay(uint32_t ms);

  // Fed by the host: a byte from the keyboard, timer ticks that have passed.
  void QueueScanCode(uint8_t code) { keyboardQueue_.push_back(code); }
  bool ScanCodeQueued() const { return !keyboardQueue_.empty(); }
  void AddTicks(uint32_t n) { pendingTicks_ += n; }
  uint32_t PendingTicks() const { return pendingTicks_; }
  uint64_t TicksDelivered() const { return ticksDelivered_; }

  // --- The world outside ---
  void SetHost(HostLink* host) { host_ = host; }
  HostLink* host() const { return host_; }
  void SetPrinter(PrinterPort* printer) { printer_ = printer; }
  PrinterPort* printer() const { return printer_; }

 private:
  void DeliverIrqs();
  void WriteSystemControl(uint8_t v);

  Config config_;
  Memory memory_;
  std::map<uint32_t, Routine> routines_;  // by linear address
  bool interruptFlag_ = true;

  Pic pic_;
  Crtc crtc_;
  DisplayStatus status_;
  std::deque<uint8_t> keyboardQueue_;
  uint8_t keyboardLatch_ = 0;
  uint8_t systemControl_ = 0;
  uint32_t pendingTicks_ = 0;
  uint64_t ticksDelivered_ = 0;

  HostLink* host_ = nullptr;
  PrinterPort* printer_ = nullptr;
};

std::string ToString(FarPtr p);  // "F000:FF53"

}  // namespace machine
