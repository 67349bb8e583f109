#pragma once
#include <cstdint>

namespace machine {

// The 8259 interrupt controller, as far as the programs use it: IRQ 0 (timer) and IRQ 1
// (keyboard), the mask at port 21h and the end-of-interrupt command at port 20h.
class Pic {
 public:
  static constexpr uint8_t EndOfInterrupt = 0x20;
  static constexpr uint8_t SpecificEoi = 0x60;

  // A line may be delivered when it is unmasked and neither it nor a line of higher priority is
  // still in service (waiting for its EOI).
  bool CanDeliver(int line) const {
    uint8_t bit = uint8_t(1u << line);
    uint8_t atOrAbove = uint8_t((bit << 1) - 1);
    return !(mask_ & bit) && !(inService_ & atOrAbove);
  }
  void BeginService(int line) { inService_ |= uint8_t(1u << line); }
  bool InService(int line) const { return inService_ & (1u << line); }

  void WriteCommand(uint8_t v) {
    if (v == EndOfInterrupt) {
      inService_ &= uint8_t(inService_ - 1);  // the highest-priority line in service is the lowest bit
    } else if ((v & 0xF8) == SpecificEoi) {
      inService_ &= uint8_t(~(1u << (v & 7)));
    }
  }
  uint8_t ReadCommand() const { return inService_; }
  void WriteMask(uint8_t v) { mask_ = v; }
  uint8_t Mask() const { return mask_; }

 private:
  uint8_t mask_ = 0;
  uint8_t inService_ = 0;
};

}  // namespace machine
