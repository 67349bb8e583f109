// The hot-key set-up dialog driven by key scripts: the sequences, their codes and descriptions,
// the confirmation, the file, and the sequences MORVEL could never pop up on.
//
// In a key script the next key arrives at the dialog's very next look for one. After a shift
// key the dialog looks once more before it clears the flag byte for the next prompt, so the
// scripts release the keys they press (or let a tick pass) before the next one.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "hotkeys/mrvkeys_run.h"

namespace {

using hotkeys_test::Contains;
using hotkeys_test::DescriptionOf;
using hotkeys_test::MrvkeysRun;

struct SequenceCase {
  const char* intent;
  const char* keys;  // up to the confirmation
  const char* file;
};

TEST(MrvkeysDialog, SequencesWriteTheirCodeAndDescription) {
  const SequenceCase cases[] = {
      {"CTRL, then left Shift, then ENTER: the default hot key", "+CTRL +LSHIFT -LSHIFT -CTRL ENTER",
       "042A\r\nCTRL-Left Shift\r\n"},
      {"ALT, then the key K, typed at once", "ALT-K ENTER", "0825\r\nALT-K\r\n"},
      {"CTRL, ALT, then Q: the second shift key's bit joins the mask", "+CTRL +ALT -ALT -CTRL \"q\"",
       "0C10\r\nCTRL-ALT-Q\r\n"},
      {"CTRL and ALT held, then left Shift: the third shift key becomes its scan code",
       "+CTRL +ALT TICKS:1 TICKS:1 +LSHIFT -LSHIFT TICKS:1 -ALT -CTRL", "0C2A\r\nCTRL-ALT-Left Shift\r\n"},
      {"right Shift, then an extended key", "+RSHIFT -RSHIFT F10 ENTER", "0144\r\nRight Shift-F10\r\n"},
      {"a grey key keeps its scan code", "+CTRL -CTRL UP ENTER", "0448\r\nCTRL-UP ARROW\r\n"},
      {"the key 1, whose scan code equals the left Shift bit, stays the key 1", "+CTRL -CTRL \"1\" ENTER",
       "0402\r\nCTRL-1\r\n"},
      {"a lock toggled during the wait hides the shift keys until it is toggled back",
       "INS +CTRL -CTRL INS +CTRL -CTRL \"k\" ENTER", "0425\r\nCTRL-K\r\n"},
      {"N at the confirmation starts again with an empty description",
       "+CTRL +LSHIFT -LSHIFT -CTRL ENTER \"n\" ALT-K ENTER", "0825\r\nALT-K\r\n"},
      {"any key but Y starts again, ESC too", "ALT-K ENTER ESC +CTRL +LSHIFT -LSHIFT -CTRL ENTER",
       "042A\r\nCTRL-Left Shift\r\n"},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.intent);
    MrvkeysRun run;
    ASSERT_EQ(run.RunScript(std::string(c.keys) + " SNAP \"y\""), 0) << run.LastScreen();
    EXPECT_EQ(run.File(), c.file);
    std::string description = DescriptionOf(c.file);
    ASSERT_EQ(run.screens.size(), 2u);
    EXPECT_TRUE(
        Contains(run.screens[0], "Your HotKey sequence is: " + description + "\nIs this correct? <y/n>"))
        << run.screens[0];
    EXPECT_TRUE(Contains(run.LastScreen(),
                         "Once installed, MORVEL can be activated by pressing " + description + "\n"))
        << run.LastScreen();
    EXPECT_TRUE(Contains(run.LastScreen(), "Your HotKey configuration file for MORVEL has been created."))
        << run.LastScreen();
  }
}

struct MachineCase {
  const char* intent;
  bool enhancedKeyboard;
  std::optional<uint8_t> flagsAtStart;
};

TEST(MrvkeysDialog, ReadsKeysOnEveryKeyboardBios) {
  const MachineCase cases[] = {
      {"an enhanced keyboard: keys through function 10h", true, std::nullopt},
      {"an 84-key BIOS without functions 10h-12h: keys through function 00h", false, std::nullopt},
      {"the same with Num Lock on, where function 12h's absence cannot match once", false, uint8_t(0x20)},
      {"Num Lock on from boot does not hide the first shift key", true, uint8_t(0x20)},
  };
  for (const MachineCase& c : cases) {
    SCOPED_TRACE(c.intent);
    MrvkeysRun run(machine::Config{.enhancedKeyboard = c.enhancedKeyboard});
    run.flagsAtStart = c.flagsAtStart;
    ASSERT_EQ(run.RunScript("ALT-K ENTER \"y\""), 0) << run.LastScreen();
    EXPECT_EQ(run.File(), "0825\r\nALT-K\r\n");
  }
}

TEST(MrvkeysDialog, NoFileBeforeTheConfirmation) {
  MrvkeysRun run;
  EXPECT_EQ(run.RunScript("+CTRL +LSHIFT -LSHIFT -CTRL ENTER \"n\""), host::ScriptHost::ScriptEndStatus);
  EXPECT_FALSE(run.FileExists());
  const std::string& screen = run.LastScreen();
  EXPECT_EQ(screen.rfind("MORVEL HotKey Specification\n", 0), 0u) << "the screen was cleared\n" << screen;
  EXPECT_TRUE(Contains(screen, "\nPlease press your SHIFT key:\n")) << screen;
  EXPECT_FALSE(Contains(screen, "CTRL-")) << screen;
}

TEST(MrvkeysDialog, AnExistingFileIsOverwrittenWithoutAQuestion) {
  MrvkeysRun run;
  run.WriteFile("0C10\r\nCTRL-ALT-Q and a much longer line than the new one\r\nthird line\r\n");
  ASSERT_EQ(run.RunScript("+CTRL +LSHIFT -LSHIFT -CTRL ENTER \"y\""), 0) << run.LastScreen();
  EXPECT_EQ(run.File(), "042A\r\nCTRL-Left Shift\r\n");
}

TEST(MrvkeysDialog, AFileThatCannotBeWrittenStopsWithARunTimeError) {
  MrvkeysRun run;
  run.WriteFile("0825\r\nALT-K\r\n");
  std::filesystem::permissions(run.drive.path() / hotkeys_test::HotkeyFile,
                               std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                   std::filesystem::perms::others_read);
  EXPECT_EQ(run.RunScript("+CTRL +LSHIFT -LSHIFT -CTRL ENTER \"y\""), 5);
  EXPECT_EQ(run.File(), "0825\r\nALT-K\r\n");
  EXPECT_TRUE(Contains(run.LastScreen(), "Runtime error 5 (file access denied) on MRVHOTK.CFG"))
      << run.LastScreen();
  EXPECT_FALSE(Contains(run.LastScreen(), "has been created")) << run.LastScreen();
}

struct RefusalCase {
  const char* intent;
  const char* keys;
  const char* explanation;
};

// A refused sequence is explained and the dialog starts again at the next key, whatever it is:
// the Y that follows would have written the file had the sequence been offered for
// confirmation.
TEST(MrvkeysDialog, SequencesMorvelCouldNeverPopUpOnAreExplainedAndAskedAgain) {
  const RefusalCase cases[] = {
      {"ESC at the first prompt leaves no shift key", "ESC \"k\" ENTER",
       "MORVEL cannot activate on that: the first key must be a SHIFT key."},
      {"an ordinary second key before a third adds its scan code to the mask", "+CTRL -CTRL \"k\" \"q\"",
       "MORVEL cannot activate on that: only a SHIFT key may come before a third key."},
      {"the key 3 as second key is no CTRL, though its scan code is the CTRL bit", "+ALT -ALT \"3\" \"q\"",
       "MORVEL cannot activate on that: only a SHIFT key may come before a third key."},
      {"ALT twice carries beyond the four shift bits", "+ALT -ALT +ALT -ALT TICKS:1 \"q\"",
       "MORVEL cannot activate on that: the same SHIFT key cannot come twice."},
      {"CTRL twice would make the mask ALT", "+CTRL -CTRL +CTRL -CTRL TICKS:1 \"q\"",
       "MORVEL cannot activate on that: the same SHIFT key cannot come twice."},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.intent);
    MrvkeysRun run;
    ASSERT_EQ(run.RunScript(std::string(c.keys) + " SNAP \"y\" SNAP ALT-K ENTER \"y\""), 0)
        << run.LastScreen();
    EXPECT_EQ(run.File(), "0825\r\nALT-K\r\n");
    ASSERT_EQ(run.screens.size(), 3u);
    EXPECT_TRUE(
        Contains(run.screens[0], std::string("\n") + c.explanation + "\nPress any key to start again.\n"))
        << run.screens[0];
    EXPECT_FALSE(Contains(run.screens[0], "Is this correct?")) << run.screens[0];
    EXPECT_TRUE(Contains(run.screens[1], "\nPlease press your SHIFT key:\n")) << run.screens[1];
  }
}

// The keyboard as a PC's can be: bursts of bytes whose interrupts all come between two looks of
// the dialog (each byte but the last delivered at once, the last left for the dialog's poll),
// one burst per look; then a key script.
class BurstsThenScript : public machine::HostLink {
 public:
  BurstsThenScript(std::deque<std::vector<uint8_t>> bursts, const std::string& script, MrvkeysRun& run)
      : bursts_(std::move(bursts)), script_(host::ParseKeyScript(script).items, [&run] { run.Snap(); }) {}

  void Await(machine::Machine& m, machine::WaitKind kind) override {
    if (bursts_.empty()) return script_.Await(m, kind);
    std::vector<uint8_t> burst = std::move(bursts_.front());
    bursts_.pop_front();
    for (size_t i = 0; i < burst.size(); ++i) {
      m.QueueScanCode(burst[i]);
      if (i + 1 < burst.size()) m.Poll();
    }
  }

 private:
  std::deque<std::vector<uint8_t>> bursts_;
  host::ScriptHost script_;
};

TEST(MrvkeysDialog, TwoShiftKeysAtOnceAreNotAFirstKey) {
  MrvkeysRun run;
  // CTRL and left Shift go down together and come up together; then ALT and K.
  BurstsThenScript keyboard({{0x1D, 0x2A}, {0xAA, 0x9D}}, "ALT-K ENTER \"y\"", run);
  ASSERT_EQ(run.Run(keyboard), 0) << run.LastScreen();
  EXPECT_EQ(run.File(), "0825\r\nALT-K\r\n");
}

TEST(MrvkeysDialog, AKeyWithoutANameCannotEndASequence) {
  MrvkeysRun run;
  // CTRL, then the keypad's ENTER, which the enhanced read gives with E0h for its scan code.
  BurstsThenScript keyboard({{0x1D}, {0x9D}, {0xE0}, {0x1C}, {0xE0}, {0x9C}},
                            "ENTER SNAP \"y\" ALT-K ENTER \"y\"", run);
  ASSERT_EQ(run.Run(keyboard), 0) << run.LastScreen();
  EXPECT_EQ(run.File(), "0825\r\nALT-K\r\n");
  EXPECT_TRUE(
      Contains(run.screens[0], "\nMORVEL cannot activate on that: it cannot watch for the last key.\n"))
      << run.screens[0];
}

}  // namespace
