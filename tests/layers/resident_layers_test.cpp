// The include check on the build's own layer map, over a tree of one file: the resident
// kernel lies below MORVEL's data segment, so a handler can reach no state but its
// KernelBlock; the TSR manager stands on the data segment alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/dos_fixture.h"
#include "support/run_command.h"

namespace {

using CheckResult = testing_support::CommandResult;

// layer_includes.cmake run on a source tree holding `file`, which includes `header` alone.
CheckResult CheckIncludes(const std::string& file, const std::string& header) {
  dos_test::TempFolder tree;
  std::filesystem::path source = tree.path() / file;
  std::filesystem::create_directories(source.parent_path());
  std::ofstream(source) << "#include \"" << header << "\"\n";
  std::filesystem::path script = std::filesystem::path(__FILE__).parent_path() / "layer_includes.cmake";
  std::string command = "cmake -DSOURCE_DIR='" + tree.path().string() +
                        "' -DLAYER_MAP='" MORVEL_BINARY_DIR "/layer_map.txt' -P '" + script.string() +
                        "' 2>&1";
  return testing_support::RunCommand(command);
}

TEST(ResidentLayers, IncludesPointDownOnly) {
  if (std::system("command -v cmake >/dev/null 2>&1") != 0) GTEST_SKIP() << "cmake is not on the path";
  struct Case {
    const char* intent;
    const char* file;
    const char* header;
    const char* layer;  // the layer the include points above; null: it is allowed
  };
  const Case cases[] = {
      {"a handler reaching MORVEL's data segment", "resident/kernel/hooks.cpp", "datasegment/morvel.h",
       "morvel_kernel"},
      {"the kernel calling on its manager", "resident/kernel/popup.cpp", "resident/manager/tsr_manager.h",
       "morvel_kernel"},
      {"the kernel drawing a screen", "resident/kernel/swap_engine.cpp", "video/screen.h", "morvel_kernel"},
      {"the kernel on the run-time", "resident/kernel/kernel_start.cpp", "platform/runtime/program.h",
       nullptr},
      {"the data segment keeping what the kernel publishes", "datasegment/manager_state.h",
       "resident/kernel/kernel_entries.h", nullptr},
      {"the manager on the data segment", "resident/manager/tsr_manager.cpp", "datasegment/morvel.h",
       nullptr},
      {"the manager on the kernel", "resident/manager/swap_setup.cpp", "resident/kernel/swap_store.h",
       nullptr},
      {"the manager reaching the main screen", "resident/manager/tsr_manager.cpp",
       "mainscreen/reminder_screen.h", "morvel_manager"},
      {"the start on the manager", "start/resident_start.cpp", "resident/manager/tsr_manager.h", nullptr},
  };
  for (const Case& c : cases) {
    CheckResult result = CheckIncludes(c.file, c.header);
    if (c.layer) {
      EXPECT_NE(result.status, 0) << c.intent << "\n" << result.output;
      EXPECT_NE(
          result.output.find(std::string(c.file) + " includes " + c.header + ", above the layer " + c.layer),
          std::string::npos)
          << c.intent << "\n"
          << result.output;
    } else {
      EXPECT_EQ(result.status, 0) << c.intent << "\n" << result.output;
    }
  }
}

}  // namespace
