#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "datasegment/morvel.h"
#include "host/headless/script_host.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"

namespace testing_support {

// MORVEL's procedures run as a program under DOS: a PC with its BIOS and DOS, drive C: on a
// fresh temporary folder, a fixed system date, and keys from a headless key script (the
// language of host::ParseKeyScript: "\"12/25\" ENTER F2 ESC ...") typed as the program waits.
//
// Run declares a small program with MORVEL's data segment, whose main starts the screen layer
// (DetectVideo) and then runs the test's body, and runs it through DOS exec. The data segment
// starts zeroed at every run, as a program's does; files on drive C: stay from run to run.
//
//   MorvelOnDos pc;
//   pc.WriteFile("COMEVENT", "14 \r\n");
//   auto run = pc.Run([&](morvel::Morvel& m) { ... }, "F2 ENTER");
//   EXPECT_EQ(pc.ReadFile("COMEVENT"), ...);
class MorvelOnDos {
 public:
  static constexpr dos::Date DefaultDate{1993, 3, 15};  // a Monday

  struct RunResult {
    dos::ExecResult exec;           // the exit code: 0, or a run-time error's number
    bool waitedPastScript = false;  // it waited for a key after the script was used up
    uint32_t bells = 0;             // the speaker sounded this often
  };

  explicit MorvelOnDos(dos::Date today = DefaultDate);
  ~MorvelOnDos();
  MorvelOnDos(const MorvelOnDos&) = delete;
  MorvelOnDos& operator=(const MorvelOnDos&) = delete;

  // A script that does not parse throws std::invalid_argument with the parser's message.
  RunResult Run(const std::function<void(morvel::Morvel&)>& body, std::string_view keys = {},
                std::string_view commandTail = {});

  // Files of drive C: by their host names (DOS creates new files in upper case).
  std::filesystem::path HostPath(std::string_view name) const { return folder_ / std::string(name); }
  void WriteFile(std::string_view name, std::string_view bytes) const;
  std::string ReadFile(std::string_view name) const;

  // The colour text page, positions from 1.
  uint8_t CharAt(int row, int column) const;
  uint8_t AttrAt(int row, int column) const;
  std::string RowText(int row) const;  // the whole row, trailing spaces dropped

  machine::Machine mach;
  // Runs at each SNAP of the script, when the program waits for the key after it.
  std::function<void()> onSnap;

 private:
  std::filesystem::path folder_;
  std::unique_ptr<dos::Dos> dos_;
  std::unique_ptr<host::ScriptHost> host_;
};

}  // namespace testing_support
