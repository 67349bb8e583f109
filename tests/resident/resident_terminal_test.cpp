// The real morvel binary resident in a real terminal (tmux): installed with -c, the machine
// goes on at the prompt; the substitute key pops the main screen up over it, an event is
// added, ESC puts the prompt back exactly; DIR at the prompt lists the event file; -r unloads;
// exit ends the machine. Installed swapping (-s) on a machine with extended memory, MEM shows
// the small block that stays, and an event added in one pop-up is there in the next.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "platform/dos/dos_fixture.h"
#include "support/tmux.h"
#include "support/tmux_visits.h"

namespace {

using testing_support::AddLunch;
using testing_support::Tmux;

// MORVEL started in a tmux of its own with MORVEL's `arguments` and the host's `options`, on a
// drive of one event (Monday 03/15/1993, Dentist), its install lines shown and the prompt up.
class ResidentTerminal : public testing_support::InTmux {
 protected:
  Tmux& Install(const std::string& options, const std::string& arguments) {
    dos_test::WriteHostFile(drive.path() / "COMEVENT", "14 \r\n03/15/1993\r\nMon Dentist\r\n");
    tmux_.emplace(90, 30);
    tmux_->Start(MORVEL_BINARY_DIR "/morvel " + options + " --date 1993-03-15 --drive-c " +
                 drive.path().string() + " " + arguments + "; echo EXITED $?; sleep 30");
    EXPECT_TRUE(tmux_->WaitFor("To remove from memory (unload) type MORVEL -r")) << tmux_->Capture();
    EXPECT_TRUE(tmux_->WaitFor("C:\\>")) << tmux_->Capture();
    return *tmux_;
  }

  dos_test::TempFolder drive;

 private:
  std::optional<Tmux> tmux_;
};

TEST_F(ResidentTerminal, PopUpOverThePromptAndUnload) {
  Tmux& tmux = Install("", "-c");
  if (HasFailure()) return;
  std::string prompt = tmux.Capture();

  tmux.Send("C-]");  // Ctrl held, then left Shift: the default hot key
  ASSERT_TRUE(tmux.WaitFor("03/15/1993 Mon Dentist")) << tmux.Capture();
  AddLunch(tmux);
  if (HasFatalFailure()) return;
  tmux.Send("Escape");
  ASSERT_TRUE(tmux.WaitFor("C:\\>")) << tmux.Capture();
  EXPECT_EQ(tmux.Capture(), prompt) << "the prompt exactly back";
  EXPECT_NE(dos_test::ReadHostFile(drive.path() / "COMEVENT").find("Tue Lunch"), std::string::npos);

  // The prompt goes on working: DIR lists the event file at the size the visit left it.
  tmux.Send("-l dir");
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("1 file(s)")) << tmux.Capture();
  std::string listing = tmux.Capture();
  size_t entry = listing.find("\nCOMEVENT ");
  ASSERT_NE(entry, std::string::npos) << listing;
  std::string line = listing.substr(entry + 1, listing.find('\n', entry + 1) - entry - 1);
  size_t size = dos_test::ReadHostFile(drive.path() / "COMEVENT").size();
  EXPECT_NE(line.find(" " + std::to_string(size) + " "), std::string::npos) << line;
  tmux.Send("-l 'morvel -r'");
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("MORVEL Unloaded")) << tmux.Capture();
  tmux.Send("-l exit");
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("EXITED 0")) << tmux.Capture();
}

// The bytes of MORVEL's program block in a MEM listing; -1 when MEM lists none.
long MorvelProgramBytes(const std::string& listing) {
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string at, owner, kind;
    long bytes = -1;
    if (words >> at >> owner >> kind >> bytes && owner == "MORVEL" && kind == "Program") return bytes;
  }
  return -1;
}

TEST_F(ResidentTerminal, SwappingToExtendedMemory) {
  Tmux& tmux = Install("--xms 1024", "-s");
  if (HasFailure()) return;

  tmux.Send("C-]");
  ASSERT_TRUE(tmux.WaitFor("03/15/1993 Mon Dentist")) << tmux.Capture();
  AddLunch(tmux);
  if (HasFatalFailure()) return;
  tmux.Send("Escape");
  ASSERT_TRUE(tmux.WaitFor("C:\\>")) << tmux.Capture();
  EXPECT_FALSE(std::filesystem::exists(drive.path() / "MRVSWP1.$$$")) << "the image went to extended memory";

  tmux.Send("-l mem");
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("free")) << tmux.Capture();
  long kept = MorvelProgramBytes(tmux.Capture());
  EXPECT_GT(kept, 0) << tmux.Capture();
  EXPECT_LE(kept, 6656) << "only the PSP, the start-up stub and the kernel stay";

  // The event added in the first pop-up came back with the image.
  tmux.Send("C-]");
  ASSERT_TRUE(tmux.WaitFor("03/16/1993 Tue Lunch")) << tmux.Capture();
  tmux.Send("Escape");
  ASSERT_TRUE(tmux.WaitFor("C:\\>")) << tmux.Capture();
  tmux.Send("-l 'morvel -r'");
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("MORVEL Unloaded")) << tmux.Capture();
  tmux.Send("-l exit");
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("EXITED 0")) << tmux.Capture();
}

}  // namespace
