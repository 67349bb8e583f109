// The interpreter's built-in commands on a drive of known files: what each command line shows
// and what it does to the files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "platform/dos/dos_fixture.h"
#include "platform/shell/command_text.h"
#include "platform/shell/shell.h"

namespace {

namespace fs = std::filesystem;
using dos_test::DosMachine;
using dos_test::ReadHostFile;
using dos_test::WriteHostFile;
using machine::Machine;
using machine::Registers;

constexpr uint64_t DriveBytes = 1 << 20;

// A file's modification time as a local date and time.
void Stamp(const fs::path& p, int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = -1;
  struct timespec times[2] = {{0, UTIME_OMIT}, {mktime(&t), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

// A PC with the interpreter on a 1 MiB drive C: holding
//   A.TXT (10 bytes), README (1234), RO.TXT (read-only, 3), HIDDEN.SYS (hidden, system, 0),
//   SUB\ with INNER.DOC (5),
// all dated 03-15-94 9:31a but README, 2:05p.
struct Drive : DosMachine {
  Drive() : DosMachine([](dos::Settings& s) { s.driveBytes = DriveBytes; }) {
    shell::Install(*dos);
    fs::path c = settings.driveC;
    WriteHostFile(c / "A.TXT", "hello\r\nA\r\n");
    WriteHostFile(c / "README", std::string(1234, 'r'));
    WriteHostFile(c / "RO.TXT", "ro!");
    WriteHostFile(c / "HIDDEN.SYS", "");
    fs::create_directory(c / "SUB");
    WriteHostFile(c / "SUB" / "INNER.DOC", "inner");
    SetAttributes("HIDDEN.SYS", dos::attr::Hidden | dos::attr::System);
    SetAttributes("RO.TXT", dos::attr::ReadOnly);
    for (const char* name : {"A.TXT", "RO.TXT", "HIDDEN.SYS", "SUB", "SUB/INNER.DOC"}) {
      Stamp(c / name, 1994, 3, 15, 9, 31);
    }
    Stamp(c / "README", 1994, 3, 15, 14, 5);
    Stamp(c, 1994, 3, 15, 9, 31);
  }
  void SetAttributes(const std::string& name, uint16_t attributes) {
    PutText({0x8000, 0}, name);
    Registers r;
    r.ax = 0x4301;
    r.cx = attributes;
    r.ds = 0x8000;
    r.dx = 0;
    Int21(r);
  }
  // The rows the command leaves on the screen, up to the last one with text.
  std::vector<std::string> Shown(const std::string& command) {
    shell::Run(*dos, command);
    std::vector<std::string> rows;
    for (int r = 0; r < 25; ++r) rows.push_back(Row(r));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }
  bool Exists(const std::string& name) const { return fs::exists(settings.driveC / name); }
};

// Free space on the 1 MiB drive once its files take `used` bytes: whole 512-byte clusters.
std::string Free(uint64_t used) {
  return shell::FreeLine((DriveBytes - used) / 512 * 512);
}
constexpr uint64_t Used = 10 + 1234 + 3 + 5;

TEST(ShellDir, ListingsAsMsDos5ShowsThem) {
  struct Case {
    const char* command;
    std::vector<std::string> rows;
  };
  const std::string header[] = {"", " Volume in drive C has no label"};
  const std::vector<Case> cases = {
      {"dir",
       {"", " Volume in drive C has no label", " Directory of C:\\", "",
        "A        TXT        10 03-15-94   9:31a", "README            1234 03-15-94   2:05p",
        "RO       TXT         3 03-15-94   9:31a", "SUB          <DIR>     03-15-94   9:31a",
        "        4 file(s)       1247 bytes", Free(Used)}},
      {"dir sub",
       {"", " Volume in drive C has no label", " Directory of C:\\SUB", "",
        ".            <DIR>     03-15-94   9:31a", "..           <DIR>     03-15-94   9:31a",
        "INNER    DOC         5 03-15-94   9:31a", "        3 file(s)          5 bytes", Free(Used)}},
      {"dir \\sub\\*.doc",
       {"", " Volume in drive C has no label", " Directory of C:\\SUB", "",
        "INNER    DOC         5 03-15-94   9:31a", "        1 file(s)          5 bytes", Free(Used)}},
      {"DIR *.TXT",
       {"", " Volume in drive C has no label", " Directory of C:\\", "",
        "A        TXT        10 03-15-94   9:31a", "RO       TXT         3 03-15-94   9:31a",
        "        2 file(s)         13 bytes", Free(Used)}},
      {"dir r*",
       {"", " Volume in drive C has no label", " Directory of C:\\", "",
        "README            1234 03-15-94   2:05p", "RO       TXT         3 03-15-94   9:31a",
        "        2 file(s)       1237 bytes", Free(Used)}},
      {"dir nosuch", {"", " Volume in drive C has no label", " Directory of C:\\", "", "File not found"}},
      {"dir nosuch\\", {"Path not found"}},
      {"dir a:", {"Invalid drive specification"}},
      {"dir /w", {"Invalid switch - /w"}},
      {"dir a b", {"Too many parameters - b"}},
  };
  for (const Case& c : cases) {
    Drive d;
    EXPECT_EQ(d.Shown(c.command), c.rows) << c.command;
  }
}

TEST(ShellDir, FromASubdirectoryAndWithCd) {
  Drive d;
  d.host.Type("cd sub\rdir\rcd ..\rcd\rexit\r");
  std::vector<std::string> rows = d.Shown("");
  std::vector<std::string> expected = {"C:\\>cd sub",
                                       "",
                                       "C:\\SUB>dir",
                                       "",
                                       " Volume in drive C has no label",
                                       " Directory of C:\\SUB",
                                       "",
                                       ".            <DIR>     03-15-94   9:31a",
                                       "..           <DIR>     03-15-94   9:31a",
                                       "INNER    DOC         5 03-15-94   9:31a",
                                       "        3 file(s)          5 bytes",
                                       Free(Used),
                                       "",
                                       "C:\\SUB>cd ..",
                                       "",
                                       "C:\\>cd",
                                       "C:\\",
                                       "",
                                       "C:\\>exit"};
  EXPECT_EQ(rows, expected);
}

TEST(ShellType, AFileToTheScreenUpToCtrlZ) {
  struct Case {
    const char* command;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"type text.txt", {"first line", "second", "\tlast"}},
      {"type", {"Required parameter missing"}},
      {"type nosuch.txt", {"File not found - NOSUCH.TXT"}},
      {"type nosuch\\x", {"Path not found - NOSUCH\\X"}},
      {"type sub", {"Access denied - SUB"}},
      {"type a b", {"Too many parameters - b"}},
  };
  for (const Case& c : cases) {
    Drive d;
    WriteHostFile(d.Host("TEXT.TXT"), "first line\r\nsecond\r\n\tlast\x1Anever shown\r\nnor this");
    std::vector<std::string> rows = c.rows;
    if (std::string(c.command) == "type text.txt") rows.back() = "        last";  // the tab to column 8
    EXPECT_EQ(d.Shown(c.command), rows) << c.command;
  }
}

TEST(ShellDel, DeletesWhatANameOrATemplateNames) {
  struct Case {
    const char* command;
    std::vector<std::string> gone, kept;
    std::vector<std::string> rows;
    std::string answer;  // typed at "Are you sure (Y/N)?"
  };
  const std::vector<Case> cases = {
      {"del a.txt", {"A.TXT"}, {"README", "RO.TXT"}, {}, ""},
      {"erase a.txt", {"A.TXT"}, {"README"}, {}, ""},
      {"del *.bak", {"X.BAK", "Y.BAK"}, {"A.TXT", "X.OLD"}, {}, ""},
      {"del nosuch", {}, {"A.TXT"}, {"File not found"}, ""},
      {"del nosuch\\*.*", {}, {"A.TXT"}, {"Path not found"}, ""},
      {"del", {}, {"A.TXT"}, {"Required parameter missing"}, ""},
      {"del ro.txt", {}, {"RO.TXT"}, {"Access denied - RO.TXT"}, ""},
      {"del *.*",
       {},
       {"A.TXT", "README"},
       {"All files in directory will be deleted!", "Are you sure (Y/N)?n"},
       "n\r"},
      {"del *.*",
       {"A.TXT", "README", "X.BAK"},
       {"RO.TXT", "HIDDEN.SYS", "SUB/INNER.DOC"},
       {"All files in directory will be deleted!", "Are you sure (Y/N)?y", "Access denied - RO.TXT"},
       "y\r"},
      {"del sub",
       {"SUB/INNER.DOC"},
       {"A.TXT", "SUB"},
       {"All files in directory will be deleted!", "Are you sure (Y/N)?y"},
       "y\r"},
  };
  for (const Case& c : cases) {
    Drive d;
    for (const char* name : {"X.BAK", "Y.BAK", "X.OLD"}) WriteHostFile(d.Host(name), "");
    d.host.Type(c.answer);
    EXPECT_EQ(d.Shown(c.command), c.rows) << c.command;
    for (const std::string& name : c.gone) EXPECT_FALSE(d.Exists(name)) << c.command << ": " << name;
    for (const std::string& name : c.kept) EXPECT_TRUE(d.Exists(name)) << c.command << ": " << name;
  }
}

TEST(ShellRen, RenamesInTheFilesOwnDirectory) {
  struct Case {
    const char* command;
    std::vector<std::string> gone, made;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"ren a.txt b.txt", {"A.TXT"}, {"B.TXT"}, {}},
      {"rename a.txt b.txt", {"A.TXT"}, {"B.TXT"}, {}},
      {"ren *.txt *.bak", {"A.TXT", "RO.TXT"}, {"A.BAK", "RO.BAK"}, {}},
      {"ren sub\\inner.doc x.doc", {"SUB/INNER.DOC"}, {"SUB/X.DOC"}, {}},
      {"ren a.txt readme", {}, {"A.TXT"}, {"Duplicate file name or file not found"}},
      {"ren nosuch x", {}, {}, {"Duplicate file name or file not found"}},
      {"ren a.txt bad|name", {}, {"A.TXT"}, {"Duplicate file name or file not found"}},
      {"ren a.txt", {}, {"A.TXT"}, {"Required parameter missing"}},
      {"ren a.txt sub\\a.txt", {}, {"A.TXT"}, {"Invalid parameter"}},
  };
  for (const Case& c : cases) {
    Drive d;
    EXPECT_EQ(d.Shown(c.command), c.rows) << c.command;
    for (const std::string& name : c.gone) EXPECT_FALSE(d.Exists(name)) << c.command << ": " << name;
    for (const std::string& name : c.made) EXPECT_TRUE(d.Exists(name)) << c.command << ": " << name;
  }
}

TEST(ShellCopy, FilesIntoFilesDirectoriesAndDevices) {
  struct Case {
    const char* command;
    std::vector<std::pair<std::string, std::string>> files;  // what must then hold what
    std::vector<std::string> rows;
  };
  const std::string a = "hello\r\nA\r\n", ro = "ro!";
  const std::vector<Case> cases = {
      {"copy a.txt b.txt", {{"B.TXT", a}, {"A.TXT", a}}, {"        1 file(s) copied"}},
      {"copy /b a.txt b.txt /v", {{"B.TXT", a}}, {"        1 file(s) copied"}},
      {"copy a.txt sub", {{"SUB/A.TXT", a}}, {"        1 file(s) copied"}},
      {"copy a.txt sub\\", {{"SUB/A.TXT", a}}, {"        1 file(s) copied"}},
      {"copy sub\\inner.doc", {{"INNER.DOC", "inner"}}, {"        1 file(s) copied"}},
      {"copy *.txt *.bak", {{"A.BAK", a}, {"RO.BAK", ro}}, {"A.TXT", "RO.TXT", "        2 file(s) copied"}},
      {"copy *.txt sub",
       {{"SUB/A.TXT", a}, {"SUB/RO.TXT", ro}},
       {"A.TXT", "RO.TXT", "        2 file(s) copied"}},
      {"copy *.txt both", {{"BOTH", a + ro}}, {"A.TXT", "RO.TXT", "        1 file(s) copied"}},
      {"copy a.txt readme", {{"README", a}}, {"        1 file(s) copied"}},
      {"copy a.txt", {{"A.TXT", a}}, {"File cannot be copied onto itself", "        0 file(s) copied"}},
      {"copy *.txt a.txt", {{"A.TXT", a}}, {"File cannot be copied onto itself", "        0 file(s) copied"}},
      {"copy nosuch x", {}, {"File not found - NOSUCH", "        0 file(s) copied"}},
      {"copy *.xyz sub", {}, {"File not found - *.XYZ", "        0 file(s) copied"}},
      {"copy a.txt ro.txt", {{"RO.TXT", ro}}, {"Access denied - RO.TXT", "        0 file(s) copied"}},
      {"copy", {}, {"Required parameter missing"}},
      {"copy ro.txt con", {}, {"ro!        1 file(s) copied"}},
  };
  for (const Case& c : cases) {
    Drive d;
    EXPECT_EQ(d.Shown(c.command), c.rows) << c.command;
    for (const auto& [name, bytes] : c.files)
      EXPECT_EQ(ReadHostFile(d.Host(name)), bytes) << c.command << ": " << name;
  }
}

TEST(ShellCopy, ACopyKeepsItsSourcesDateAndTime) {
  Drive d;
  d.Shown("copy readme copy.txt");
  d.Shown("cls");
  EXPECT_EQ(d.Shown("dir copy.txt")[4], "COPY     TXT      1234 03-15-94   2:05p");
}

// A copy that does not fit leaves no part of itself, and the source as it was.
TEST(ShellCopy, ACopyThatRunsOutOfSpaceIsDeleted) {
  DosMachine d([](dos::Settings& s) { s.driveBytes = 4096; });
  shell::Install(*d.dos);
  WriteHostFile(d.Host("BIG"), std::string(3000, 'b'));
  shell::Run(*d.dos, "copy big big2");
  EXPECT_EQ(d.Row(0), "Insufficient disk space");
  EXPECT_EQ(d.Row(1), "        0 file(s) copied");
  EXPECT_FALSE(fs::exists(d.Host("BIG2")));
  EXPECT_EQ(ReadHostFile(d.Host("BIG")).size(), 3000u);
}

// COPY CON: what is typed, line by line, up to Ctrl-Z.
TEST(ShellCopy, FromTheConsoleUpToCtrlZ) {
  Drive d;
  d.host.Type("two words\r");
  d.host.batches.push_back({0x1D, 0x2C, 0xAC, 0x9D});  // Ctrl-Z
  d.host.Type("\r");
  std::vector<std::string> rows = d.Shown("copy con typed.txt");
  EXPECT_EQ(ReadHostFile(d.Host("TYPED.TXT")), "two words\r\n");
  EXPECT_EQ(rows.back(), "        1 file(s) copied");
}

TEST(ShellEcho, TextAndState) {
  struct Case {
    const char* command;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"echo hello  world", {"hello  world"}},
      {"echo", {"ECHO is on"}},
      {"echo   ", {"ECHO is on"}},
      {"echo.", {}},
      {"echo.dot", {"dot"}},
      {"echo on and on", {"on and on"}},
  };
  for (const Case& c : cases) {
    Drive d;
    EXPECT_EQ(d.Shown(c.command), c.rows) << c.command;
  }
  Drive d;
  d.host.Type("echo off\recho\recho on\recho\rexit\r");
  EXPECT_EQ(d.Shown(""), (std::vector<std::string>{"C:\\>echo off", "echo", "ECHO is off", "echo on", "",
                                                   "C:\\>echo", "ECHO is on", "", "C:\\>exit"}))
      << "with ECHO OFF no prompt; the typed lines still show";
}

TEST(ShellErrors, DosOwnAnswers) {
  struct Case {
    const char* command;
    const char* row;
  };
  const Case cases[] = {
      {"nothing", "Bad command or file name"},
      {"del *.* /p", "Invalid switch - /p"},
      {"type a.txt /x", "Invalid switch - /x"},
      {"ren a.txt b.txt /x", "Invalid switch - /x"},
      {"copy a.txt b.txt /a", "Invalid switch - /a"},
      {"mem /c", "Invalid switch - /c"},
      {"a:", "Invalid drive specification"},
      {"cd nosuch", "Invalid directory"},
      {"cdx", "Bad command or file name"},
  };
  for (const Case& c : cases) {
    Drive d;
    EXPECT_EQ(d.Shown(c.command), std::vector<std::string>{c.row}) << c.command;
    EXPECT_TRUE(d.Exists("A.TXT") && !d.Exists("B.TXT")) << c.command << ": nothing done";
  }
}

}  // namespace

namespace {

// A program that stays resident with `keep` paragraphs.
dos::ProgramImage Resident(const char* name, uint16_t keep) {
  dos::ProgramImage image;
  image.name = name;
  image.codeBytes = image.dataBytes = image.stackBytes = 0x400;
  image.entry = [keep](Machine& m, const dos::LoadedProgram&) {
    Registers r;
    r.ax = 0x3100;
    r.dx = keep;
    m.Interrupt(dos::DosInt, r);
  };
  return image;
}

// The rows of MEM's table that name an owner, as owner, use, bytes and paragraphs.
std::vector<std::string> Blocks(const std::vector<std::string>& rows) {
  std::vector<std::string> blocks;
  for (const std::string& row : rows) {
    char owner[16] = {}, use[16] = {};
    unsigned segment = 0, bytes = 0, paragraphs = 0;
    if (std::sscanf(row.c_str(), " %4x %15s %15s %u %u", &segment, owner, use, &bytes, &paragraphs) == 5) {
      blocks.push_back(std::string(owner) + " " + use + " " + std::to_string(bytes) + " " +
                       std::to_string(paragraphs));
    } else if (std::sscanf(row.c_str(), " %4x free %u %u", &segment, &bytes, &paragraphs) == 3) {
      blocks.push_back("free " + std::to_string(bytes) + " " + std::to_string(paragraphs));
    }
  }
  return blocks;
}

uint16_t Largest(Drive& d) {
  Registers r;
  r.ah(0x48);
  r.bx = 0xFFFF;
  return d.Int21(r).bx;
}

TEST(ShellMem, ShowsEveryBlockAndWhatAResidentProgramKeeps) {
  Drive d;
  d.dos->InstallProgram("C:\\TSR.COM", Resident("TSR", 0x20));
  d.host.Type("mem\rexit\r");
  std::vector<std::string> rows = d.Shown("tsr");
  ASSERT_GE(rows.size(), 6u);
  EXPECT_EQ(rows[3], "Segment  Owner     Use               Bytes  Paragraphs");
  EXPECT_EQ(rows[4], "-------  --------  -----------  ----------  ----------");
  std::vector<std::string> blocks = Blocks(rows);
  ASSERT_EQ(blocks.size(), 5u) << d.Screen();
  EXPECT_TRUE(blocks[0].starts_with("COMMAND Environment ")) << blocks[0];
  EXPECT_TRUE(blocks[1].starts_with("COMMAND Program ")) << blocks[1];
  EXPECT_TRUE(blocks[2].starts_with("TSR Environment ")) << blocks[2];
  EXPECT_EQ(blocks[3], "TSR Program 512 32") << "the resident copy's footprint";
  uint16_t largest = Largest(d);
  EXPECT_EQ(blocks[4], "free " + std::to_string(largest * 16) + " " + std::to_string(largest));
  char free[80];
  std::snprintf(free, sizeof free, "%10u bytes (%u paragraphs) free", largest * 16, largest);
  EXPECT_NE(d.Screen().find(free), std::string::npos) << d.Screen();
  std::snprintf(free, sizeof free, "%10u bytes (%u paragraphs) in the largest free block", largest * 16,
                largest);
  EXPECT_NE(d.Screen().find(free), std::string::npos) << d.Screen();
}

// A resident program that gives its environment back leaves a hole: free in all is more than
// the largest free block.
TEST(ShellMem, AFreedEnvironmentIsAFreeBlockOfItsOwn) {
  Drive d;
  dos::ProgramImage image = Resident("LEAN", 0x10);
  auto keep = image.entry;
  image.entry = [keep](Machine& m, const dos::LoadedProgram& loaded) {
    Registers r;
    r.ah(0x49);
    r.es = loaded.environment;
    m.Interrupt(dos::DosInt, r);
    keep(m, loaded);
  };
  d.dos->InstallProgram("C:\\LEAN.COM", image);
  d.host.Type("mem\rexit\r");
  std::vector<std::string> blocks = Blocks(d.Shown("lean"));
  ASSERT_EQ(blocks.size(), 5u) << d.Screen();
  EXPECT_TRUE(blocks[2].starts_with("free ")) << blocks[2];
  EXPECT_EQ(blocks[3], "LEAN Program 256 16");
  EXPECT_NE(d.Screen().find("in the largest free block"), std::string::npos);
}

TEST(ShellMem, ADamagedChainIsSaidSo) {
  Drive d;
  dos::ProgramImage spoil;
  spoil.name = "SPOIL";
  spoil.codeBytes = spoil.dataBytes = spoil.stackBytes = 0x100;
  spoil.entry = [](Machine& m, const dos::LoadedProgram&) {
    Registers r;
    r.ah(0x48);
    r.bx = 1;
    m.Interrupt(dos::DosInt, r);
    m.memory().SetByte({uint16_t(r.ax - 1), 0}, 'X');  // a wild write over the block's MCB
  };
  d.dos->InstallProgram("C:\\SPOIL.COM", spoil);
  d.dos->InstallProgram("C:\\TSR.COM", Resident("TSR", 0x20));
  d.host.Type("spoil\rmem\rexit\r");
  d.Shown("tsr");
  std::string screen = d.Screen();
  EXPECT_NE(screen.find("Memory control blocks damaged"), std::string::npos) << screen;
}

}  // namespace
