#pragma once
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/dos/interrupts.h"
#include "platform/dos/kernel.h"
#include "platform/machine/machine.h"
#include "platform/runtime/program_decl.h"
#include "support/interrupt_call.h"

namespace dos_test {

// A fresh folder under the system's temporary directory, gone with the object.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dos-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void WriteHostFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

inline std::string ReadHostFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The world outside: each wait for a key hands over the next batch of scan codes; with none
// left the machine stops. A hook may look at every poll point.
class ScriptHost : public machine::HostLink {
 public:
  void Await(machine::Machine& m, machine::WaitKind) override {
    ++awaits;
    if (batches.empty()) throw machine::MachineStop{0};
    for (uint8_t b : batches.front()) m.QueueScanCode(b);
    batches.pop_front();
  }
  void Poll(machine::Machine& m) override {
    if (++polls > 100000) throw std::runtime_error("the machine polled without end");
    if (onPoll) onPoll(m);
  }

  void Notice(std::string_view text) override { notices.emplace_back(text); }

  // Keys as a keyboard sends them, make and break, one batch per key.
  void Type(const std::string& text);

  std::deque<std::vector<uint8_t>> batches;
  std::vector<std::string> notices;
  std::function<void(machine::Machine&)> onPoll;
  int awaits = 0;
  int polls = 0;
};

inline void ScriptHost::Type(const std::string& text) {
  static const std::string Row1 = "1234567890";
  static const std::string Qwerty = "qwertyuiop";
  static const std::string Asdf = "asdfghjkl";
  static const std::string Zxcv = "zxcvbnm";
  for (char c : text) {
    uint8_t scan = 0;
    size_t at;
    if ((at = Row1.find(c)) != std::string::npos)
      scan = uint8_t(0x02 + at);
    else if ((at = Qwerty.find(c)) != std::string::npos)
      scan = uint8_t(0x10 + at);
    else if ((at = Asdf.find(c)) != std::string::npos)
      scan = uint8_t(0x1E + at);
    else if ((at = Zxcv.find(c)) != std::string::npos)
      scan = uint8_t(0x2C + at);
    else if (c == ' ')
      scan = 0x39;
    else if (c == '\r')
      scan = 0x1C;
    else if (c == '\b')
      scan = 0x0E;
    else if (c == '\x1b')
      scan = 0x01;
    else if (c == '.')
      scan = 0x34;
    else if (c == '-')
      scan = 0x0C;
    else
      throw std::runtime_error("no key for that character");
    batches.push_back({scan, uint8_t(scan | 0x80)});
  }
}

struct NoData {
  uint8_t unused;
};

// A program's view of its data struct, for the programs the tests declare.
template <typename Data>
struct TestProgram : rt::Program {
  using rt::Program::Program;
  Data& data() const { return DataAs<Data>(); }
};

// A PC with its BIOS and DOS, drive C: on a fresh folder.
struct DosMachine {
  explicit DosMachine(std::function<void(dos::Settings&)> adjust = {}, std::filesystem::path drive = {},
                      machine::Config config = {})
      : m(config) {
    bios::InstallBios(m);
    m.SetHost(&host);
    dos::Settings s;
    s.driveC = drive.empty() ? folder.path() : drive;
    s.date = {1994, 3, 15};
    if (adjust) adjust(s);
    settings = s;
    dos = std::make_unique<dos::Dos>(m, s);
  }

  dos::Kernel& kernel() { return dos->kernel(); }
  std::filesystem::path Host(const std::string& name) const { return settings.driveC / name; }

  // INT 21h with the given registers, through the vector.
  machine::Registers Int21(machine::Registers r) { return testing_support::Int(m, dos::DosInt, r); }
  // A handle's read (3Fh) or write (40h) of count bytes at `at`.
  machine::Registers Transfer(uint8_t fn, uint16_t handle, uint16_t count, machine::FarPtr at) {
    machine::Registers r;
    r.ah(fn);
    r.bx = handle;
    r.cx = count;
    r.ds = at.seg;
    r.dx = at.off;
    return Int21(r);
  }
  // A zero-terminated text in guest memory at a scratch place of the caller's choosing.
  void PutText(machine::FarPtr at, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) m.memory().SetByte(at + uint32_t(i), uint8_t(text[i]));
    m.memory().SetByte(at + uint32_t(text.size()), 0);
  }

  // Installs a native program as C:\<name> and runs it with the tail.
  template <typename Data = NoData>
  void Install(std::type_identity_t<std::function<void(TestProgram<Data>&)>> main,
               const std::string& name = "TEST.EXE", rt::ImageSizes sizes = {}) {
    dos->InstallProgram("C:\\" + name, rt::DeclareProgram<Data, TestProgram<Data>>(
                                           name.substr(0, name.find('.')), sizes, main));
  }
  template <typename Data = NoData>
  dos::ExecResult RunProgram(std::type_identity_t<std::function<void(TestProgram<Data>&)>> main,
                             const std::string& tail = {}, const std::string& name = "TEST.EXE",
                             rt::ImageSizes sizes = {}) {
    Install<Data>(main, name, sizes);
    return dos->Exec("C:\\" + name, tail);
  }

  // The text of a screen row of the colour text page.
  std::string Row(int row) const {
    std::string s;
    for (int c = 0; c < 80; ++c) s.push_back(char(m.memory().Byte({0xB800, uint16_t((row * 80 + c) * 2)})));
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  std::string Screen() const {
    std::string s;
    for (int r = 0; r < 25; ++r) s += Row(r) + "\n";
    return s;
  }

  TempFolder folder;
  machine::Machine m;
  ScriptHost host;
  dos::Settings settings;
  std::unique_ptr<dos::Dos> dos;
};

}  // namespace dos_test
