#pragma once
#include <array>
#include <cstdint>

namespace machine {

// The 6845 CRT controller's registers behind its index/data port pair. The cursor the display
// shows is the one these registers hold, whatever the BIOS believes.
class Crtc {
 public:
  static constexpr uint8_t CursorStart = 0x0A;  // bit 5: cursor off
  static constexpr uint8_t CursorEnd = 0x0B;
  static constexpr uint8_t StartHigh = 0x0C;
  static constexpr uint8_t StartLow = 0x0D;
  static constexpr uint8_t CursorHigh = 0x0E;
  static constexpr uint8_t CursorLow = 0x0F;

  void WriteIndex(uint8_t v) { index_ = v & 0x1F; }
  uint8_t ReadIndex() const { return index_; }
  void WriteData(uint8_t v) { regs_[index_] = v; }
  uint8_t ReadData() const { return regs_[index_]; }

  uint8_t Reg(uint8_t i) const { return regs_[i & 0x1F]; }
  void SetReg(uint8_t i, uint8_t v) { regs_[i & 0x1F] = v; }
  uint16_t CursorAddress() const { return uint16_t(regs_[CursorHigh] << 8 | regs_[CursorLow]); }
  uint16_t StartAddress() const { return uint16_t(regs_[StartHigh] << 8 | regs_[StartLow]); }
  bool CursorHidden() const {
    return (regs_[CursorStart] & 0x20) || (regs_[CursorStart] & 0x1F) > (regs_[CursorEnd] & 0x1F);
  }

 private:
  uint8_t index_ = 0;
  std::array<uint8_t, 32> regs_{};
};

// The display status port (3DAh colour, 3BAh mono). Each read moves the beam on: bit 0
// (horizontal retrace / display disabled) toggles at every read and bit 3 (vertical retrace) is
// set for two reads in every 32, so every retrace wait ends after a few reads.
class DisplayStatus {
 public:
  static constexpr uint8_t HorizontalRetrace = 0x01;
  static constexpr uint8_t VerticalRetrace = 0x08;

  uint8_t Read() {
    uint32_t phase = reads_++ % 32;
    uint8_t v = (phase & 1) ? HorizontalRetrace : 0;
    if (phase >= 30) v |= VerticalRetrace | HorizontalRetrace;
    return v;
  }
  uint64_t Reads() const { return reads_; }

 private:
  uint64_t reads_ = 0;
};

}  // namespace machine
