#include "platform/machine/machine.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace machine {

namespace {
constexpr int TimerLine = 0;
constexpr int KeyboardLine = 1;
constexpr uint8_t IrqBase = 0x08;
constexpr uint8_t SpeakerBits = 0x03;
// The timer: its 1193182 Hz input clock divided by 65536 makes the 18.2 Hz tick. A millisecond
// is 1193.182 input cycles, so delays count in thousandths of a cycle, where both are whole.
constexpr uint64_t UnitsPerMs = 1193182;
constexpr uint64_t UnitsPerTick = 65536 * 1000;
// A tracked byte's marks.
constexpr uint8_t Delivered = 0x01;
constexpr uint8_t Taken = 0x02;
}  // namespace

std::string ToString(FarPtr p) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", p.seg, p.off);
  return text;
}

Machine::Machine(Config config) : config_(config) {}

void Machine::InstallRoutine(FarPtr at, Routine routine) {
  routines_.push_back(std::move(routine));
  memory_.SetByte(at, EscapeOpcode[0]);
  memory_.SetByte(at + 1, EscapeOpcode[1]);
  memory_.SetDword(at + 2, uint32_t(routines_.size()));
}

const Routine* Machine::StubAt(FarPtr at) const {
  if (memory_.Byte(at) != EscapeOpcode[0] || memory_.Byte(at + 1) != EscapeOpcode[1]) return nullptr;
  uint32_t number = memory_.Dword(at + 2);
  if (number == 0 || number > routines_.size()) return nullptr;
  return &routines_[number - 1];
}

void Machine::Call(FarPtr target, Registers& r) {
  uint8_t opcode = memory_.Byte(target);
  if (opcode == IretOpcode || opcode == RetfOpcode) return;
  const Routine* routine = StubAt(target);
  if (!routine) throw Fault("call to " + ToString(target) + ", where no routine lives");
  r.ss = running_->ss;
  r.sp = running_->sp;
  RunningRegisters running(*this, r);
  (*routine)(r);
}

namespace {
// The interrupt flag as IRET leaves it: the caller's, however the handler ends (a program's
// exit unwinds through the handlers it was called from).
class FlagsRestored {
 public:
  explicit FlagsRestored(bool& flag) : flag_(flag), saved_(flag) {}
  ~FlagsRestored() { flag_ = saved_; }
  FlagsRestored(const FlagsRestored&) = delete;
  FlagsRestored& operator=(const FlagsRestored&) = delete;

 private:
  bool& flag_;
  bool saved_;
};
}  // namespace

void Machine::Interrupt(uint8_t n, Registers& r) {
  FlagsRestored restored(interruptFlag_);
  interruptFlag_ = false;
  Call(Vector(n), r);
}

void Machine::CallHandler(FarPtr handler, Registers& r) {
  FlagsRestored restored(interruptFlag_);
  Call(handler, r);
}

Registers Machine::Interrupt(uint8_t n, uint16_t ax) {
  Registers r;
  r.ax = ax;
  Interrupt(n, r);
  return r;
}

uint8_t Machine::In(uint16_t p) {
  switch (p) {
    case port::PicCommand: return pic_.ReadCommand();
    case port::PicMask: return pic_.Mask();
    case port::KeyboardData: return keyboardLatch_;
    case port::SystemControl: return systemControl_;
    case port::KeyboardStatus: return keyboardQueue_.empty() ? 0x14 : 0x15;  // bit 0: output buffer full
    case port::MonoCrtcIndex:
    case port::ColourCrtcIndex: return crtc_.ReadIndex();
    case port::MonoCrtcIndex + 1:
    case port::ColourCrtcIndex + 1: return crtc_.ReadData();
    case port::MonoStatus:
    case port::ColourStatus: return status_.Read();
    default: return 0xFF;  // nothing answers on this port
  }
}

void Machine::Out(uint16_t p, uint8_t value) {
  switch (p) {
    case port::PicCommand: pic_.WriteCommand(value); break;
    case port::PicMask: pic_.WriteMask(value); break;
    case port::SystemControl: WriteSystemControl(value); break;
    case port::MonoCrtcIndex:
    case port::ColourCrtcIndex: crtc_.WriteIndex(value); break;
    case port::MonoCrtcIndex + 1:
    case port::ColourCrtcIndex + 1: crtc_.WriteData(value); break;
    default: break;
  }
}

void Machine::WriteSystemControl(uint8_t v) {
  bool speakerWasOn = (systemControl_ & SpeakerBits) == SpeakerBits;
  systemControl_ = v;
  if (!speakerWasOn && (v & SpeakerBits) == SpeakerBits && host_) host_->Bell();
}

void Machine::Poll() {
  if (host_) host_->Poll(*this);
  DeliverIrqs();
}

void Machine::ServicePoll() {
  if (host_) host_->ServicePoll(*this);
  DeliverIrqs();
}

void Machine::DeliverIrq(int line) {
  pic_.BeginService(line);
  // The interrupted code's registers, its IF set as it was; a copy, so that they come back as
  // they were when the handler returns.
  Registers interrupted = *running_;
  interrupted.SetFlag(flag::Interrupt, true);
  Interrupt(uint8_t(IrqBase + line), interrupted);
}

void Machine::DeliverIrqs() {
  // Handlers may poll again (a handler that enables interrupts and waits); the controller's
  // in-service bits already stop a line from nesting into itself.
  while (pendingTicks_ > 0 && interruptFlag_ && pic_.CanDeliver(TimerLine)) {
    --pendingTicks_;
    ++ticksDelivered_;
    DeliverIrq(TimerLine);
  }
  if (!keyboardQueue_.empty() && interruptFlag_ && pic_.CanDeliver(KeyboardLine)) {
    keyboardLatch_ = keyboardQueue_.front();
    keyboardQueue_.pop_front();
    uint64_t serial = latchSerial_ = ++lastRaisedSerial_;
    // Delivered once the chain is over, however it ends (a program's end may unwind it).
    struct DeliveryMark {
      Machine& m;
      uint64_t serial;
      ~DeliveryMark() { m.MarkScan(serial, Delivered); }
    } mark{*this, serial};
    DeliverIrq(KeyboardLine);
  }
}

uint64_t Machine::QueueScanCode(uint8_t code) {
  keyboardQueue_.push_back(code);
  uint64_t serial = ++lastQueuedSerial_;
  scanMarks_[serial % ScanTracksKept] = 0;  // the slot of the serial ScanTracksKept before
  return serial;
}

bool Machine::Tracked(uint64_t serial) const {
  return serial != 0 && serial <= lastQueuedSerial_ && lastQueuedSerial_ - serial < ScanTracksKept;
}

void Machine::MarkScan(uint64_t serial, uint8_t mark) {
  if (Tracked(serial)) scanMarks_[serial % ScanTracksKept] |= mark;
}

void Machine::MarkLatchTaken() {
  MarkScan(latchSerial_, Taken);
}

std::optional<Machine::ScanTrack> Machine::TrackOf(uint64_t serial) const {
  if (!Tracked(serial)) return std::nullopt;
  uint8_t marks = scanMarks_[serial % ScanTracksKept];
  return ScanTrack{(marks & Delivered) != 0, (marks & Taken) != 0};
}

void Machine::WaitForKey(WaitKind kind) {
  bool idle = keyboardQueue_.empty() && pendingTicks_ == 0;
  if (idle && !host_) throw MachineStop{3};
  if (idle) {
    host_->Await(*this, kind);
  } else if (host_) {
    host_->Poll(*this);
  }
  DeliverIrqs();
}

void Machine::Delay(uint32_t ms) {
  Pass(uint64_t(ms) * UnitsPerMs);
}

void Machine::DelayTicks(uint32_t ticks) {
  Pass(uint64_t(ticks) * UnitsPerTick);
}

void Machine::Pass(uint64_t units) {
  if (host_ && host_->RealTime()) {
    uint64_t ms = (units + UnitsPerMs - 1) / UnitsPerMs;
    host_->Delay(*this, uint32_t(std::min<uint64_t>(ms, UINT32_MAX)));
    DeliverIrqs();
    return;
  }
  uint64_t total = delayCarry_ + units;
  uint64_t ticks = total / UnitsPerTick;
  delayCarry_ = total % UnitsPerTick;
  if (ticks == 0) Poll();
  for (; ticks > 0; --ticks) {
    AddTicks(1);
    Poll();
  }
}

}  // namespace machine
