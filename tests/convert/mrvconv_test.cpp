// MRVCONV as a user meets it: the program run from the command interpreter on a machine with a
// temporary drive C:, the archive files before and after, and what it wrote on the screen.
#include "convert/mrvconv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "host/terminal/frame.h"
#include "platform/bios/bios.h"
#include "platform/bios/disk_bios.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_fixture.h"
#include "platform/dos/interrupts.h"
#include "platform/machine/fault.h"
#include "platform/shell/shell.h"

namespace {

using dos_test::ReadHostFile;
using dos_test::WriteHostFile;

// Where a test's hook on INT 21h lies: memory no program or driver of these runs uses.
constexpr machine::FarPtr HookAt{0xD000, 0};

// The converter on a fresh machine; the screen as it was left.
struct ConvertRun {
  dos_test::TempFolder drive;
  host::Frame screen;
  bool writeProtected = false;
  uint64_t driveBytes = 0;           // 0: the host folder's own space
  std::optional<int> stopAtDosCall;  // the machine stops (switched off) at this INT 21h call
  bool stopped = false;

  int Run() {
    machine::Machine m;
    bios::InstallBios(m);
    if (writeProtected) bios::SetDiskFault(m, 0x80, bios::disk::WriteProtected);
    dos::Dos dos(m, {.driveC = drive.path(), .date = {1993, 3, 15}, .driveBytes = driveBytes});
    shell::Install(dos);
    dos.InstallProgram("C:\\MRVCONV.EXE", convert::Image());
    int calls = 0;
    if (stopAtDosCall) {
      machine::FarPtr dosEntry = m.Vector(dos::DosInt);
      m.InstallRoutine(HookAt, [&m, &calls, dosEntry, stopAt = *stopAtDosCall](machine::Registers& r) {
        if (calls++ == stopAt) throw machine::MachineStop{9};
        m.CallHandler(dosEntry, r);
      });
      m.SetVector(dos::DosInt, HookAt);
    }
    int status = -1;
    stopped = false;
    try {
      status = shell::Run(dos, "MRVCONV");
    } catch (const machine::MachineStop&) {
      stopped = true;
    }
    screen = host::CaptureFrame(m);
    return status;
  }
  std::string Row(int row) const {
    std::string line;
    for (int column = 0; column < screen.columns; ++column)
      line.push_back(char(screen.At(row - 1, column).ch));
    return line.substr(0, line.find_last_not_of(' ') + 1);
  }
  bool Shows(const std::string& text) const {
    for (int row = 1; row <= screen.rows; ++row)
      if (Row(row).find(text) != std::string::npos) return true;
    return false;
  }
  std::filesystem::path Host(const std::string& name) const { return drive.path() / name; }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Host(name)); }
  std::optional<std::string> File(const std::string& name) const {
    if (!Exists(name)) return std::nullopt;
    return ReadHostFile(Host(name));
  }
  void ExpectReport(const char* intent, int from = 3) const {
    EXPECT_EQ(Row(1), "Converting file MRVARC.EVT.....") << intent;
    EXPECT_EQ(Row(2), "") << intent;
    EXPECT_EQ(Row(from), "Conversion completed") << intent;
    EXPECT_EQ(Row(from + 1), "The old MRVARC.EVT has been renamed to MRVARC.OLD, and a new") << intent;
    EXPECT_EQ(Row(from + 2), "MRVARC.EVT file has been created with all of your archived") << intent;
    EXPECT_EQ(Row(from + 3), "events preserved.") << intent;
  }
};

// The scratch name the new archive is written under until it takes the archive's name.
const std::string NewArchive = "MRVARC.$$$";

const std::string Date1 = "03/15/1993", Date2 = "12/31/1992";

struct ConvertCase {
  const char* intent;
  std::string archive;                 // the old archive as MRVARC.EVT holds it
  std::optional<std::string> oldCopy;  // an MRVARC.OLD that is there before
  std::string converted;               // MRVARC.EVT afterwards; MRVARC.OLD is the old archive
};

TEST(Mrvconv, ConvertsTheOldLayout) {
  const std::string longText(100, 'x');
  const std::string longLine = Date1 + " " + longText + std::string(200, 'y');  // past 255
  const ConvertCase cases[] = {
      {"two lines become the header and two records",
       Date1 + " Mon dentist\r\n" + Date2 + " Thu party\r\n",
       {},
       "14\r\n" + Date1 + "\r\nMon dentist\r\n" + Date2 + "\r\nThu party\r\n"},
      {"an empty archive still gives one empty record", "", {}, "14\r\n\r\n\r\n"},
      {"a line of ten characters or fewer has an empty text",
       Date1 + "\r\n03/16\r\n",
       {},
       "14\r\n" + Date1 + "\r\n\r\n03/16\r\n\r\n"},
      {"column 11 is skipped whatever it holds; a last line without CR LF still counts",
       Date1 + "Xtext",
       {},
       "14\r\n" + Date1 + "\r\ntext\r\n"},
      {"the text keeps columns 12 to 91 of a line longer than 255 characters",
       longLine + "\r\n" + Date2 + " Thu next\r\n",
       {},
       "14\r\n" + Date1 + "\r\n" + std::string(80, 'x') + "\r\n" + Date2 + "\r\nThu next\r\n"},
      {"lines ended by LF alone (an archive written on Unix) are lines",
       Date1 + " Mon dentist\n" + Date2 + " Thu party\n",
       {},
       "14\r\n" + Date1 + "\r\nMon dentist\r\n" + Date2 + "\r\nThu party\r\n"},
      {"in an archive of CR LF lines an LF alone is text",
       Date1 + " Mon dentist\r\n" + Date2 + " Thu a\nb\r\n",
       {},
       "14\r\n" + Date1 + "\r\nMon dentist\r\n" + Date2 + "\r\nThu a\nb\r\n"},
      {"DOS's end-of-file mark ends the archive",
       Date1 + " Mon dentist\r\n\x1A",
       {},
       "14\r\n" + Date1 + "\r\nMon dentist\r\n"},
      {"dates with dashes and dots are events, not a header",
       "03-15-1993 Mon dentist\r\n03.16.1993 Tue party\r\n",
       {},
       "14\r\n03-15-1993\r\nMon dentist\r\n03.16.1993\r\nTue party\r\n"},
      {"an MRVARC.OLD that is there is overwritten", Date1 + " Mon new\r\n",
       "something older\r\nand more\r\n", "14\r\n" + Date1 + "\r\nMon new\r\n"},
      {"the text is copied as it stands, scrambled bytes included",
       Date1 + " Mon \xC8\xCA\r\n",
       {},
       "14\r\n" + Date1 + "\r\nMon \xC8\xCA\r\n"},
  };
  for (const auto& c : cases) {
    ConvertRun run;
    WriteHostFile(run.Host("MRVARC.EVT"), c.archive);
    if (c.oldCopy) WriteHostFile(run.Host("MRVARC.OLD"), *c.oldCopy);
    EXPECT_EQ(run.Run(), 0) << c.intent;
    EXPECT_EQ(run.File("MRVARC.EVT"), c.converted) << c.intent;
    EXPECT_EQ(run.File("MRVARC.OLD"), c.archive) << c.intent << ": the old archive byte for byte";
    EXPECT_FALSE(run.Exists(NewArchive)) << c.intent;
    run.ExpectReport(c.intent);
  }
}

TEST(Mrvconv, MissingArchiveCreatesNothing) {
  ConvertRun run;
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(run.Row(1), "Converting file MRVARC.EVT.....");
  EXPECT_EQ(run.Row(3), "Cannot find MRVARC.EVT in this directory.....");
  EXPECT_FALSE(run.Exists("MRVARC.EVT"));
  EXPECT_FALSE(run.Exists("MRVARC.OLD"));
  EXPECT_FALSE(run.Exists(NewArchive));
}

// An archive whose first line holds a number (alone, or before a space and a password) is the
// current layout's header; MRVCONV leaves such an archive, and the copy beside it, as they are.
TEST(Mrvconv, LeavesAnArchiveOfTheCurrentLayoutAsItIs) {
  struct Case {
    const char* intent;
    std::string archive;
  };
  const Case cases[] = {
      {"the header MRVCONV writes", "14\r\n" + Date1 + "\r\nMon dentist\r\n"},
      {"the header MORVEL writes without a password", "14 \r\n" + Date1 + "\r\nMon dentist\r\n"},
      {"a header with a scrambled password", "7 \x9A\xC8\xE6\r\n" + Date1 + "\r\nMon \xC8\xCA\r\n"},
      {"a negative days notice", "-3 \r\n" + Date1 + "\r\nMon dentist\r\n"},
      {"a header alone, lines ended by LF", "14\n" + Date1 + "\nMon dentist\n"},
      {"a header line alone", "14 \r\n"},
  };
  for (const auto& c : cases) {
    ConvertRun run;
    WriteHostFile(run.Host("MRVARC.EVT"), c.archive);
    WriteHostFile(run.Host("MRVARC.OLD"), "an earlier copy\r\n");
    EXPECT_EQ(run.Run(), 1) << c.intent;
    EXPECT_EQ(run.File("MRVARC.EVT"), c.archive) << c.intent;
    EXPECT_EQ(run.File("MRVARC.OLD"), "an earlier copy\r\n") << c.intent;
    EXPECT_FALSE(run.Exists(NewArchive)) << c.intent;
    EXPECT_EQ(run.Row(1), "Converting file MRVARC.EVT.....") << c.intent;
    EXPECT_EQ(run.Row(3), "MRVARC.EVT is already in the current layout, so it has been left as it is.")
        << c.intent;
    EXPECT_FALSE(run.Shows("Conversion completed")) << c.intent;
  }
}

TEST(Mrvconv, ASecondRunLeavesTheConvertedArchive) {
  ConvertRun run;
  const std::string archive = Date1 + " Mon dentist\r\n" + Date2 + " Thu party\r\n";
  WriteHostFile(run.Host("MRVARC.EVT"), archive);
  ASSERT_EQ(run.Run(), 0);
  const std::string converted = ReadHostFile(run.Host("MRVARC.EVT"));
  EXPECT_EQ(run.Run(), 1);
  EXPECT_EQ(run.File("MRVARC.EVT"), converted);
  EXPECT_EQ(run.File("MRVARC.OLD"), archive) << "the copy of the old archive stays";
}

TEST(Mrvconv, LeavesAReadOnlyArchiveOrCopyAsTheyAre) {
  struct Case {
    const char* intent;
    std::string readOnly;  // the file made read-only
    std::string message;
  };
  const Case cases[] = {
      {"a read-only archive", "MRVARC.EVT", "MRVARC.EVT is read-only, so it has been left as it is."},
      {"a read-only copy of an earlier conversion", "MRVARC.OLD",
       "MRVARC.OLD is read-only, so MRVARC.EVT has been left as it is."},
  };
  const std::string archive = Date1 + " Mon dentist\r\n";
  for (const auto& c : cases) {
    ConvertRun run;
    WriteHostFile(run.Host("MRVARC.EVT"), archive);
    WriteHostFile(run.Host("MRVARC.OLD"), "an earlier copy\r\n");
    std::filesystem::permissions(run.Host(c.readOnly), std::filesystem::perms::owner_read,
                                 std::filesystem::perm_options::replace);
    EXPECT_EQ(run.Run(), 1) << c.intent;
    EXPECT_EQ(run.File("MRVARC.EVT"), archive) << c.intent;
    EXPECT_EQ(run.File("MRVARC.OLD"), "an earlier copy\r\n") << c.intent;
    EXPECT_FALSE(run.Exists(NewArchive)) << c.intent;
    EXPECT_EQ(run.Row(3), c.message) << c.intent;
    EXPECT_FALSE(run.Shows("Runtime error")) << c.intent;
  }
}

TEST(Mrvconv, FailingDiskStopsWithTheArchiveUntouched) {
  ConvertRun run;
  run.writeProtected = true;
  const std::string archive = Date1 + " Mon dentist\r\n";
  WriteHostFile(run.Host("MRVARC.EVT"), archive);
  EXPECT_EQ(run.Run(), 150) << "a run-time error: the disk is write-protected";
  EXPECT_EQ(ReadHostFile(run.Host("MRVARC.EVT")), archive);
  EXPECT_FALSE(run.Exists("MRVARC.OLD"));
  EXPECT_FALSE(run.Exists(NewArchive));
  EXPECT_TRUE(run.Shows("Runtime error 150"));
}

// An old archive, an earlier conversion's copy beside it, and what a conversion makes of them.
const std::string OldArchive = Date1 + " Mon dentist\r\n" + Date2 + " Thu party with a longer text\r\n";
const std::string EarlierCopy = "an earlier conversion's copy\r\n";
const std::string Converted =
    "14\r\n" + Date1 + "\r\nMon dentist\r\n" + Date2 + "\r\nThu party with a longer text\r\n";

// A full disk stops the conversion with a run-time error; neither that run nor the next one on
// the same disk loses the old archive, and no unfinished new archive is left taking up room.
TEST(Mrvconv, AFullDiskKeepsTheOldArchiveWhole) {
  const uint64_t before = OldArchive.size() + EarlierCopy.size();
  struct Case {
    const char* intent;
    uint64_t driveBytes;
    int status;
  };
  const Case cases[] = {
      {"no room at all for the new archive", before, 101},
      {"room for half of it", before + Converted.size() / 2, 101},
      {"room for all of it but its last byte", before + Converted.size() - 1, 101},
      {"room for the new archive beside the old one", before + Converted.size(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    ConvertRun run;
    run.driveBytes = c.driveBytes;
    WriteHostFile(run.Host("MRVARC.EVT"), OldArchive);
    WriteHostFile(run.Host("MRVARC.OLD"), EarlierCopy);
    for (int attempt = 1; attempt <= 2; ++attempt) {
      SCOPED_TRACE("run " + std::to_string(attempt));
      int status = run.Run();
      if (c.status == 0 && attempt == 2) {
        EXPECT_EQ(status, 1) << "the second run finds the converted archive";
      } else {
        EXPECT_EQ(status, c.status);
      }
      EXPECT_FALSE(run.Exists(NewArchive));
      if (c.status == 0) {
        EXPECT_EQ(run.File("MRVARC.EVT"), Converted);
        EXPECT_EQ(run.File("MRVARC.OLD"), OldArchive);
      } else {
        EXPECT_EQ(run.File("MRVARC.EVT"), OldArchive);
        EXPECT_EQ(run.File("MRVARC.OLD"), EarlierCopy);
        EXPECT_TRUE(run.Shows("Runtime error 101"));
      }
    }
  }
}

// The machine switched off at any DOS call: the old archive's bytes are whole in MRVARC.EVT or
// in MRVARC.OLD, and the next run ends with the archive converted and the old one as the copy.
TEST(Mrvconv, AStopAtAnyDosCallKeepsTheOldArchiveWhole) {
  int stopsWithoutTheArchive = 0;  // between putting the old archive aside and the new in place
  for (int stopAt = 0;; ++stopAt) {
    SCOPED_TRACE("the machine stops at DOS call " + std::to_string(stopAt));
    ConvertRun run;
    WriteHostFile(run.Host("MRVARC.EVT"), OldArchive);
    WriteHostFile(run.Host("MRVARC.OLD"), EarlierCopy);
    run.stopAtDosCall = stopAt;
    int status = run.Run();
    bool stopped = run.stopped;
    std::optional<std::string> archive = run.File("MRVARC.EVT"), copy = run.File("MRVARC.OLD");
    EXPECT_TRUE(archive == OldArchive || copy == OldArchive)
        << "MRVARC.EVT: " << archive.value_or("(none)") << "\nMRVARC.OLD: " << copy.value_or("(none)");
    if (!archive) ++stopsWithoutTheArchive;
    if (!stopped) {
      EXPECT_EQ(status, 0) << "a run that was not stopped converts";
    }
    run.stopAtDosCall.reset();
    EXPECT_EQ(run.Run(), archive == Converted ? 1 : 0) << "once converted, the next run leaves it";
    EXPECT_EQ(run.File("MRVARC.EVT"), Converted);
    EXPECT_EQ(run.File("MRVARC.OLD"), OldArchive);
    EXPECT_FALSE(run.Exists(NewArchive));
    if (!stopped) break;
  }
  EXPECT_GT(stopsWithoutTheArchive, 0) << "a stop between the renames was tried";
}

// What a run stopped between its renames leaves: the copy and the new archive beside it, which
// the next run puts in place. A new archive beside no copy is no such leftover.
TEST(Mrvconv, TheNextRunFinishesAConversionStoppedBetweenItsRenames) {
  ConvertRun run;
  WriteHostFile(run.Host("MRVARC.OLD"), OldArchive);
  WriteHostFile(run.Host(NewArchive), Converted);
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(run.File("MRVARC.EVT"), Converted);
  EXPECT_EQ(run.File("MRVARC.OLD"), OldArchive);
  EXPECT_FALSE(run.Exists(NewArchive));
  EXPECT_EQ(run.Row(3), "A conversion that was stopped before its end has now been finished.");
  run.ExpectReport("finished", 4);

  ConvertRun alone;
  WriteHostFile(alone.Host(NewArchive), Converted);
  EXPECT_EQ(alone.Run(), 0);
  EXPECT_EQ(alone.Row(3), "Cannot find MRVARC.EVT in this directory.....");
  EXPECT_FALSE(alone.Exists("MRVARC.EVT"));
  EXPECT_EQ(alone.File(NewArchive), Converted);
}

}  // namespace
