// The real mrvconv binary run as a script runs it: no controlling terminal, standard input from
// /dev/null and standard output into a pipe. MRVCONV reads no keys, so it needs no terminal:
// it converts and prints its report.
#include <gtest/gtest.h>

#include <string>

#include "platform/dos/dos_fixture.h"
#include "support/run_command.h"

namespace {

// The binary in a session of its own (setsid: no controlling terminal, so /dev/tty opens nothing),
// its standard output and standard error read together.
testing_support::CommandResult RunWithoutTerminal(const std::string& driveC) {
  return testing_support::RunCommand("setsid -w " MORVEL_BINARY_DIR "/mrvconv --drive-c '" + driveC +
                                     "' </dev/null 2>&1");
}

TEST(MrvconvWithoutTerminal, ConvertsAndPrintsItsReport) {
  if (std::system("command -v setsid >/dev/null 2>&1") != 0) GTEST_SKIP() << "setsid is not installed";
  struct Case {
    const char* intent;
    const char* archive;  // null: none
    int status;
    std::string printed;
  };
  const Case cases[] = {
      {"an archive converted", "03/15/1993 Mon dentist\r\n", 0,
       "Converting file MRVARC.EVT.....\n\nConversion completed\n"
       "The old MRVARC.EVT has been renamed to MRVARC.OLD, and a new\n"
       "MRVARC.EVT file has been created with all of your archived\nevents preserved.\n"},
      {"no archive", nullptr, 0,
       "Converting file MRVARC.EVT.....\n\nCannot find MRVARC.EVT in this directory.....\n"},
      {"an archive already converted", "14\r\n03/15/1993\r\nMon dentist\r\n", 1,
       "Converting file MRVARC.EVT.....\n\n"
       "MRVARC.EVT is already in the current layout, so it has been left as it is.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    dos_test::TempFolder drive;
    if (c.archive) dos_test::WriteHostFile(drive.path() / "MRVARC.EVT", c.archive);
    testing_support::CommandResult r = RunWithoutTerminal(drive.path().string());
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_EQ(r.output, c.printed);
  }
}

}  // namespace
