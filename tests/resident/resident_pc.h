#pragma once
// One PC for the resident scenarios: BIOS, DOS on a temporary drive C:, the drivers the
// machine's settings ask for, MORVEL as C:\MORVEL.EXE, and a host that hands the machine keys,
// ticks and the test's own actions when the guest waits (and, for items marked so, at any poll
// point, as a computing program meets them).
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_fixture.h"
#include "platform/dos/memory_blocks.h"
#include "platform/drivers/drivers.h"
#include "platform/machine/machine.h"
#include "platform/shell/shell.h"
#include "resident/kernel/kernel_block.h"
#include "start/start_program.h"
#include "support/interrupt_call.h"

namespace resident_test {

using machine::FarPtr;
using machine::Machine;
using machine::Registers;

// Ctrl held, left Shift pressed and released, Ctrl released: MORVEL's default hot key.
inline const std::vector<uint8_t> HotkeyChord = {0x1D, 0x2A, 0xAA, 0x9D};
inline const std::vector<uint8_t> CapsLockPress = {0x3A, 0xBA};
inline const std::vector<uint8_t> AltDown = {0x38};
inline const std::vector<uint8_t> AltUp = {0xB8};
inline const std::vector<uint8_t> CtrlBreak = {0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D};
inline const std::vector<uint8_t> EscKey = {0x01, 0x81};
inline const std::vector<uint8_t> F10Key = {0x44, 0xC4};
inline const std::vector<uint8_t> AKey = {0x1E, 0x9E};

constexpr int Columns = 80;
constexpr int Rows = 25;
constexpr uint16_t ColourText = 0xB800;

// An interrupt called with these registers, as a program calls it: the registers it gives back.
inline Registers CallInterrupt(Machine& m, uint8_t interrupt, Registers r) {
  return testing_support::Int(m, interrupt, r);
}
// The same with AX alone set.
inline Registers CallInterrupt(Machine& m, uint8_t interrupt, uint16_t ax) {
  Registers r;
  r.ax = ax;
  return CallInterrupt(m, interrupt, r);
}

class TestHost : public machine::HostLink {
 public:
  struct Item {
    std::vector<uint8_t> codes;
    uint32_t ticks = 0;
    std::function<void(Machine&)> action;
    bool atPoll = false;  // may go at any poll point, not only when the guest waits
  };

  TestHost& Keys(std::vector<uint8_t> codes, bool atPoll = false) {
    items.push_back({std::move(codes), 0, nullptr, atPoll});
    return *this;
  }
  TestHost& Ticks(uint32_t n, bool atPoll = false) {
    items.push_back({{}, n, nullptr, atPoll});
    return *this;
  }
  TestHost& Then(std::function<void(Machine&)> action, bool atPoll = false) {
    items.push_back({{}, 0, std::move(action), atPoll});
    return *this;
  }
  TestHost& Hotkey(bool atPoll = false) { return Keys(HotkeyChord, atPoll); }
  // Lower-case letters, digits, space, '-', '.', '/', '\\', ENTER (\r) and ESC (\x1b), a key each.
  TestHost& Type(const std::string& text) {
    dos_test::ScriptHost typed;
    for (char c : text) {
      if (c == '\\') {
        typed.batches.push_back({0x2B, 0xAB});
      } else if (c == '/') {
        typed.batches.push_back({0x35, 0xB5});
      } else {
        typed.Type(std::string(1, c));
      }
    }
    for (auto& batch : typed.batches) Keys(batch);
    return *this;
  }

  void Await(Machine& m, machine::WaitKind) override {
    for (;;) {
      if (items.empty()) throw machine::MachineStop{3};
      if (Deliver(m)) return;
    }
  }
  // One item per poll point, once the machine has delivered what it was given before, so that
  // a program that polls sees every item in turn.
  void Poll(Machine& m) override {
    if (++polls > 2'000'000) throw std::runtime_error("the machine polled without end");
    if (!items.empty() && items.front().atPoll && !m.ScanCodeQueued() && m.PendingTicks() == 0) Deliver(m);
  }
  void Bell() override { ++bells; }

  std::deque<Item> items;
  uint64_t polls = 0;
  int bells = 0;

 private:
  // The front item; true when it gave the machine something to deliver.
  bool Deliver(Machine& m) {
    Item item = std::move(items.front());
    items.pop_front();
    if (item.action) {
      item.action(m);
      return false;
    }
    for (uint8_t code : item.codes) m.QueueScanCode(code);
    if (item.ticks) m.AddTicks(item.ticks);
    return true;
  }
};

// The screen and cursor as the user sees them.
struct ScreenState {
  std::array<uint8_t, Columns * Rows * 2> cells{};
  uint16_t crtcCursor = 0;
  uint8_t cursorStart = 0, cursorEnd = 0;
  uint16_t biosCursor = 0;
  bool operator==(const ScreenState&) const = default;
};

inline ScreenState ScreenOf(const Machine& m) {
  ScreenState s;
  const uint8_t* cells = m.memory().Data(FarPtr{ColourText, 0}.Linear(), uint32_t(s.cells.size()));
  std::copy(cells, cells + s.cells.size(), s.cells.begin());
  s.crtcCursor = m.crtc().CursorAddress();
  s.cursorStart = m.crtc().Reg(machine::Crtc::CursorStart);
  s.cursorEnd = m.crtc().Reg(machine::Crtc::CursorEnd);
  s.biosCursor = m.memory().Word({0x0040, 0x0050});
  return s;
}

struct ResidentPc {
  explicit ResidentPc(machine::Config config = {}, std::function<void(dos::Settings&)> adjust = {})
      : m(config) {
    bios::InstallBios(m);
    m.SetHost(&host);
    dos::Settings s;
    s.driveC = folder.path();
    s.date = {1993, 3, 15};
    if (adjust) adjust(s);
    dos = std::make_unique<dos::Dos>(m, s);
    drivers::InstallDrivers(m, *dos);
    shell::Install(*dos);
    dos->InstallProgram("C:\\MORVEL.EXE", morvel::Image());
  }
  ~ResidentPc() {
    m.SetHost(nullptr);
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path(), ec)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
  }

  void Install(const std::string& name, dos::ProgramImage image) {
    dos->InstallProgram("C:\\" + name, std::move(image));
  }
  dos::ExecResult Exec(const std::string& name, const std::string& tail = {}) {
    return dos->Exec("C:\\" + name, tail.empty() ? tail : " " + tail);
  }
  // A resident program installed and started from the host; it must stay.
  void LoadResident(const std::string& name, dos::ProgramImage image, const std::string& tail = {}) {
    Install(name, std::move(image));
    dos::ExecResult result = Exec(name, tail);
    if (result.type != dos::ExitType::Resident)
      throw std::runtime_error(name + " did not stay resident:\n" + Text());
  }
  // Through the command interpreter: the command, then its prompt if the program stayed.
  int Shell(const std::string& line) { return shell::Run(*dos, line); }

  void WriteFile(const std::string& name, const std::string& bytes) const {
    dos_test::WriteHostFile(folder.path() / name, bytes);
  }
  std::string ReadFile(const std::string& name) const { return dos_test::ReadHostFile(folder.path() / name); }

  // The newest registered copy, as the instance query finds it; null when none answers.
  FarPtr NewestRecord() {
    Registers r = CallInterrupt(m, 0x16, 0xF0F0);
    return r.ax == 0x0F0F ? FarPtr{r.es, r.di} : FarPtr{};
  }
  resident::KernelBlock& Kernel() {
    FarPtr record = NewestRecord();
    if (record.IsNull()) throw std::runtime_error("no resident copy answers");
    return m.memory().At<resident::KernelBlock>(m.memory().At<resident::InstanceRecord>(record).kernelBlock);
  }
  uint16_t KernelSegment() {
    FarPtr record = NewestRecord();
    if (record.IsNull()) throw std::runtime_error("no resident copy answers");
    return m.memory().At<resident::InstanceRecord>(record).kernelBlock.seg;
  }
  resident::KernelBlock& KernelAt(uint16_t segment) {
    return m.memory().At<resident::KernelBlock>({segment, 0});
  }

  // Interrupts whose vector points into memory DOS holds as free.
  std::vector<int> VectorsIntoFreeMemory() const {
    std::vector<int> found;
    auto blocks = dos::mcb::Walk(m.memory(), 0x00F0);
    if (!blocks.ok()) throw std::runtime_error("the memory control blocks are broken");
    for (int n = 0; n < 256; ++n) {
      uint32_t at = m.Vector(uint8_t(n)).Linear();
      for (const auto& b : blocks.value) {
        uint32_t start = uint32_t(b.segment) * 16;
        if (b.owner == dos::mcb::FreeOwner && at >= start && at < start + uint32_t(b.paragraphs) * 16)
          found.push_back(n);
      }
    }
    return found;
  }
  // The blocks of the chain that the named program owns.
  int BlocksOwnedBy(const std::string& name) const {
    auto blocks = dos::mcb::Walk(m.memory(), 0x00F0);
    int count = 0;
    for (const auto& b : blocks.value) {
      if (b.owner == dos::mcb::FreeOwner) continue;
      const auto& owner = dos::mcb::At(const_cast<machine::Memory&>(m.memory()), b.owner);
      if (std::string(owner.name, strnlen(owner.name, 8)) == name) ++count;
    }
    return count;
  }

  ScreenState Screen() const { return ScreenOf(m); }
  std::string Row(int row) const {  // from 1, trailing spaces dropped
    std::string s;
    for (int c = 0; c < Columns; ++c)
      s.push_back(char(m.memory().Byte({ColourText, uint16_t(((row - 1) * Columns + c) * 2)})));
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  std::string Text() const {
    std::string all;
    for (int r = 1; r <= Rows; ++r) all += Row(r) + "\n";
    return all;
  }
  bool ShowsMorvel() const { return Row(1).rfind("Morvel 5.1", 0) == 0; }
  uint8_t InDos() const { return m.memory().Byte(dos->InDosAddress()); }

  dos_test::TempFolder folder;
  Machine m;
  TestHost host;
  std::unique_ptr<dos::Dos> dos;
};

// An event file with one event today, so that a visit opens straight into its listing.
inline std::string OneEventFile() {
  return "14 \r\n03/15/1993\r\nMon Dentist\r\n";
}

}  // namespace resident_test
