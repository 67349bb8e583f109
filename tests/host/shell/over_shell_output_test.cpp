// The shell's output on its way through the real morvel binary over the shell to a real
// terminal (tmux), recorded byte for byte between the two by script(1): long outputs, read from
// the pty in many pieces, reach the terminal unchanged and in order, to the last byte, also when
// the shell ends while its pty still holds what it wrote last.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/dos/dos_fixture.h"
#include "support/tmux.h"

namespace {

using OverShellOutput = testing_support::InTmux;
using testing_support::Tmux;

std::string Seq(int last) {
  std::string text;
  for (int n = 1; n <= last; ++n) text += std::to_string(n) + "\r\n";
  return text;
}

// Lines in colour with a character of two bytes on each, so that sequences and characters
// stand across the places where the output is read in pieces.
std::string ColouredLines(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n)
    text += "\x1b[3" + std::to_string(n % 8) + "mline " + std::to_string(n) + " \xc3\xa9\x1b[0m\r\n";
  return text;
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(OverShellOutput, ReachesTheTerminalWholeAndInOrder) {
  struct Case {
    const char* why;
    const char* script;  // what the shell runs
    std::string output;  // what it writes, as the pty gives it
    int status;
  } cases[] = {
      {"the shell ends while the pty holds the end of its output", "seq 1 200000; exit 3", Seq(200000), 3},
      {"sequences and characters across the pieces",
       "awk 'BEGIN { for (i = 1; i <= 30000; i++) printf \"\\033[3%dmline %d \\303\\251\\033[0m\\n\", i % 8, "
       "i }'\n"
       "exit 5",
       ColouredLines(30000), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    dos_test::TempFolder folder;
    std::filesystem::path drive = folder.path() / "c", run = folder.path() / "run.sh",
                          recorded = folder.path() / "terminal.bytes";
    std::filesystem::create_directory(drive);
    dos_test::WriteHostFile(drive / "COMEVENT", "14 \r\n03/15/1993\r\nMon Dentist\r\n");
    dos_test::WriteHostFile(run, std::string(c.script) + "\n");
    Tmux tmux(90, 30);
    tmux.Start("script -q -e -c \"" MORVEL_BINARY_DIR "/morvel --over-shell --shell-command 'sh " +
               run.string() + "' --date 1993-03-15 --drive-c " + drive.string() + "\" " + recorded.string() +
               "; echo EXITED $?; sleep 30");
    std::string exited = "EXITED " + std::to_string(c.status);
    ASSERT_TRUE(tmux.WaitFor(exited, 30000)) << tmux.Capture();
    std::string bytes = FileText(recorded);
    size_t at = bytes.find(c.output.substr(0, 64));
    ASSERT_NE(at, std::string::npos) << "the output's start never reached the terminal";
    // The first byte that differs, if any, and what stood there.
    size_t same = 0;
    while (same < c.output.size() && at + same < bytes.size() && bytes[at + same] == c.output[same]) ++same;
    EXPECT_EQ(same, c.output.size()) << "the terminal was sent, from byte " << same << " of "
                                     << c.output.size() << ":\n"
                                     << bytes.substr(at + same, 200);
  }
}

}  // namespace
