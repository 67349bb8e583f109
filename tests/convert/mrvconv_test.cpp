// MRVCONV as a user meets it: the program run from the command interpreter on a machine with a
// temporary drive C:, the archive files before and after, and what it wrote on the screen.
#include "convert/mrvconv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "host/frame.h"
#include "platform/bios/bios.h"
#include "platform/bios/disk_bios.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_fixture.h"
#include "platform/shell/shell.h"

namespace {

using dos_test::ReadHostFile;
using dos_test::WriteHostFile;

// The converter on a fresh machine; the screen as it was left.
struct ConvertRun {
  dos_test::TempFolder drive;
  host::Frame screen;
  bool writeProtected = false;

  int Run() {
    machine::Machine m;
    bios::InstallBios(m);
    if (writeProtected) bios::SetDiskFault(m, 0x80, bios::disk::WriteProtected);
    dos::Dos dos(m, {.driveC = drive.path(), .date = {1993, 3, 15}});
    shell::Install(dos);
    dos.InstallProgram("C:\\MRVCONV.EXE", convert::Image());
    int status = shell::Run(dos, "MRVCONV");
    screen = host::CaptureFrame(m);
    return status;
  }
  std::string Row(int row) const {
    std::string line;
    for (int column = 0; column < screen.columns; ++column)
      line.push_back(char(screen.At(row - 1, column).ch));
    return line.substr(0, line.find_last_not_of(' ') + 1);
  }
  std::filesystem::path Host(const std::string& name) const { return drive.path() / name; }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Host(name)); }
};

const std::string Date1 = "03/15/1993", Date2 = "12/31/1992";

struct ConvertCase {
  const char* intent;
  std::string archive;                 // the old archive as MRVARC.EVT holds it
  std::optional<std::string> oldCopy;  // an MRVARC.OLD that is there before
  std::string converted;               // MRVARC.EVT afterwards
  std::string copy;                    // MRVARC.OLD afterwards
};

TEST(Mrvconv, ConvertsTheOldLayout) {
  const std::string longText(100, 'x');
  const std::string longLine = Date1 + " " + longText + std::string(200, 'y');  // past 255
  const ConvertCase cases[] = {
      {"two lines become the header and two records",
       Date1 + " Mon dentist\r\n" + Date2 + " Thu party\r\n",
       {},
       "14\r\n" + Date1 + "\r\nMon dentist\r\n" + Date2 + "\r\nThu party\r\n",
       Date1 + " Mon dentist\r\n" + Date2 + " Thu party\r\n"},
      {"an empty archive still gives one empty record", "", {}, "14\r\n\r\n\r\n", "\r\n"},
      {"a line of ten characters or fewer has an empty text",
       Date1 + "\r\n03/16\r\n",
       {},
       "14\r\n" + Date1 + "\r\n\r\n03/16\r\n\r\n",
       Date1 + "\r\n03/16\r\n"},
      {"column 11 is skipped whatever it holds; a last line without CR LF still counts",
       Date1 + "Xtext",
       {},
       "14\r\n" + Date1 + "\r\ntext\r\n",
       Date1 + "Xtext\r\n"},
      {"the text keeps columns 12 to 91; the copy keeps 255 characters of a line",
       longLine + "\r\n",
       {},
       "14\r\n" + Date1 + "\r\n" + std::string(80, 'x') + "\r\n",
       longLine.substr(0, 255) + "\r\n"},
      {"an archive of the current layout is split again, line by line",
       "14 \r\n" + Date1 + "\r\nMon dentist\r\n",
       {},
       "14\r\n14 \r\n\r\n" + Date1 + "\r\n\r\nMon dentis\r\n\r\n",
       "14 \r\n" + Date1 + "\r\nMon dentist\r\n"},
      {"an MRVARC.OLD that is there is overwritten", Date1 + " Mon new\r\n",
       "something older\r\nand more\r\n", "14\r\n" + Date1 + "\r\nMon new\r\n", Date1 + " Mon new\r\n"},
      {"the text is copied as it stands, scrambled bytes included",
       Date1 + " Mon \xC8\xCA\r\n",
       {},
       "14\r\n" + Date1 + "\r\nMon \xC8\xCA\r\n",
       Date1 + " Mon \xC8\xCA\r\n"},
  };
  for (const auto& c : cases) {
    ConvertRun run;
    WriteHostFile(run.Host("MRVARC.EVT"), c.archive);
    if (c.oldCopy) WriteHostFile(run.Host("MRVARC.OLD"), *c.oldCopy);
    EXPECT_EQ(run.Run(), 0) << c.intent;
    EXPECT_EQ(ReadHostFile(run.Host("MRVARC.EVT")), c.converted) << c.intent;
    EXPECT_EQ(ReadHostFile(run.Host("MRVARC.OLD")), c.copy) << c.intent;
    EXPECT_EQ(run.Row(1), "Converting file MRVARC.EVT.....") << c.intent;
    EXPECT_EQ(run.Row(2), "") << c.intent;
    EXPECT_EQ(run.Row(3), "Conversion completed") << c.intent;
    EXPECT_EQ(run.Row(4), "The old MRVARC.EVT has been renamed to MRVARC.OLD, and a new") << c.intent;
    EXPECT_EQ(run.Row(5), "MRVARC.EVT file has been created with all of your archived") << c.intent;
    EXPECT_EQ(run.Row(6), "events preserved.") << c.intent;
  }
}

TEST(Mrvconv, MissingArchiveCreatesNothing) {
  ConvertRun run;
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(run.Row(1), "Converting file MRVARC.EVT.....");
  EXPECT_EQ(run.Row(3), "Cannot find MRVARC.EVT in this directory.....");
  EXPECT_FALSE(run.Exists("MRVARC.EVT"));
  EXPECT_FALSE(run.Exists("MRVARC.OLD"));
}

TEST(Mrvconv, FailingDiskStopsWithTheArchiveUntouched) {
  ConvertRun run;
  run.writeProtected = true;
  const std::string archive = Date1 + " Mon dentist\r\n";
  WriteHostFile(run.Host("MRVARC.EVT"), archive);
  EXPECT_EQ(run.Run(), 150) << "a run-time error: the disk is write-protected";
  EXPECT_EQ(ReadHostFile(run.Host("MRVARC.EVT")), archive);
  EXPECT_FALSE(run.Exists("MRVARC.OLD"));
  bool reported = false;
  for (int row = 1; row <= 25; ++row)
    reported = reported || run.Row(row).find("Runtime error 150") != std::string::npos;
  EXPECT_TRUE(reported);
}

}  // namespace
