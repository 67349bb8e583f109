// A character beyond ASCII typed while MORVEL is resident: the host types it as Alt and keypad
// digits, which the resident kernel's keyboard hook sees one byte at a time with the shift flags
// of that moment. No hot key made of the shift keys and a key that types (the ones MRVKEYS
// records, the default one) is among them, so the character reaches the program and nothing
// pops up.
#include <gtest/gtest.h>

#include "host/keys/scancodes.h"
#include "resident_pc.h"
#include "test_programs.h"

namespace resident_test {
namespace {

TEST(ResidentAccent, AnAccentsAltPressFiresNoHotKey) {
  struct Case {
    const char* intent;
    std::string hotkeyFile;  // empty: none, the default 042Ah
  };
  const Case cases[] = {
      {"the default, Ctrl held and left Shift pressed", ""},
      {"Alt held and K", "0825\r\nALT-K\r\n"},
      {"Alt held and a digit of the main block", "0802\r\nALT-1\r\n"},
      {"left Shift held and Alt pressed", "0238\r\nLeft Shift-ALT\r\n"},
      {"Ctrl held and Alt pressed", "0438\r\nCTRL-ALT\r\n"},
      {"Ctrl and Alt held and left Shift pressed", "0C2A\r\nCTRL-ALT-Left Shift\r\n"},
      {"Alt held and the other Alt pressed", "0838\r\nALT-ALT\r\n"},
  };
  std::vector<uint8_t> uWithDiaeresis = host::AltKeypadBytes(0x81);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    ResidentPc pc;
    pc.WriteFile("COMEVENT", OneEventFile());
    if (!c.hotkeyFile.empty()) pc.WriteFile("MRVHOTK.CFG", c.hotkeyFile);
    ASSERT_EQ(pc.Exec("MORVEL.EXE", "-c").type, dos::ExitType::Resident) << pc.Text();
    WaiterLog log;
    pc.Install("WAITER.EXE", Waiter(log));
    bool sawMorvel = true;
    pc.host.Keys(uWithDiaeresis).Then([&](Machine&) { sawMorvel = pc.ShowsMorvel(); }).Keys(AKey);
    EXPECT_EQ(pc.Exec("WAITER.EXE").exitCode, WaiterExitCode);
    EXPECT_FALSE(sawMorvel);
    EXPECT_EQ(log.keys, (std::vector<uint16_t>{0x0081, 0x1E61})) << "the character, then A";
  }
}

}  // namespace
}  // namespace resident_test
