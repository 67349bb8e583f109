#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/terminal/frame.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_fixture.h"
#include "platform/machine/machine.h"

namespace testing_support {

// The whole of MORVEL on a headless machine: BIOS, DOS on a temporary drive C:, a fixed date,
// the program installed as C:\MORVEL.EXE and run from the command interpreter with a key
// script. Every SNAP in the script keeps the screen; the screen at the end is kept too.
class MorvelRun {
 public:
  struct Screen {
    host::Frame frame;
    std::string Row(int row) const;  // 1-based, trailing spaces removed
    uint8_t Attr(int row, int column) const { return frame.At(row - 1, column - 1).attr; }
    uint8_t Char(int row, int column) const { return frame.At(row - 1, column - 1).ch; }
    uint8_t Foreground(int row, int column) const { return Attr(row, column) & 0x0F; }
    bool Contains(const std::string& text) const;
    std::string Text() const;  // every row, for failure messages
  };

  explicit MorvelRun(dos::Date date = {1993, 3, 15}, machine::Config config = {});

  // Runs "MORVEL args" with the key script; the exit status (3 when the script ran out).
  int Run(const std::string& args, const std::string& script);

  std::filesystem::path Host(const std::string& name) const { return drive.path() / name; }
  void WriteFile(const std::string& name, const std::string& bytes) const {
    dos_test::WriteHostFile(Host(name), bytes);
  }
  std::string ReadFile(const std::string& name) const { return dos_test::ReadHostFile(Host(name)); }
  bool ReadOnly(const std::string& name) const;

  dos_test::TempFolder drive;
  dos::Date date;
  machine::Config config;
  std::vector<Screen> snaps;  // one per SNAP, then the screen when the machine stopped
  const Screen& Last() const { return snaps.back(); }
  std::string printed;               // what reached the printer
  std::vector<std::string> notices;  // what the machine told the host, every run's
  uint32_t bells = 0;                // how often the bell rang, the program's and the host's, every run's
  // The printer: whether it is ready, and how many bytes it takes before it fails (none: never).
  bool printerReady = true;
  std::optional<size_t> printerFailsAfter;
  // Called at every SNAP once the screen is kept, to change the machine at that point of the
  // script (a disk that starts to fail, say).
  std::function<void(machine::Machine&)> atSnap;
};

// An event file's bytes: the header line, then each record's date and text lines, CR LF after each.
std::string EventFile(const std::string& header,
                      const std::vector<std::pair<std::string, std::string>>& records);

}  // namespace testing_support
