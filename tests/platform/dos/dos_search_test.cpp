// Directory searches (4Eh, 4Fh), file dates and times (5700h, 5701h) and the list of lists (52h).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>

#include "dos_fixture.h"
#include "platform/dos/directory_search.h"
#include "platform/dos/memory_blocks.h"

namespace {

namespace fs = std::filesystem;
namespace search = dos::search;
using dos_test::DosMachine;
using dos_test::WriteHostFile;
using machine::FarPtr;
using machine::Registers;

constexpr FarPtr NameAt{0x8000, 0x0000};
constexpr FarPtr DtaAt{0x8000, 0x0100};
constexpr FarPtr OtherDtaAt{0x8000, 0x0200};
constexpr uint16_t NoMoreFiles = 0x12;

TEST(DirectorySearch, TemplatesAndWhatFitsThem) {
  struct Case {
    const char* name;
    std::optional<std::string> pattern;
    std::vector<std::string> fit, misfit;
  };
  const std::vector<Case> cases = {
      {"*.*", "???????????", {"A", "A.TXT", "LONGNAME.EXT", ".", ".."}, {}},
      {"*.txt", "????????TXT", {"A.TXT", "LONGNAME.TXT"}, {"A.TX", "A", "."}},
      {"*", "????????   ", {"README", "SUB", ".", ".."}, {"A.TXT"}},
      {"a?.t*", "A?      T??", {"A.T", "AB.TXT", "A.TXT"}, {"ABC.TXT", "B.TXT"}},
      {"re*me.doc", "RE??????DOC", {"README.DOC", "RE.DOC"}, {"README.TXT"}},
      {"exact.txt", "EXACT   TXT", {"EXACT.TXT"}, {"EXACT.TX", "EXACTS.TXT"}},
      {"longfilename.text", "LONGFILETEX", {"LONGFILE.TEX"}, {}},
      {"bad|name", std::nullopt, {}, {}},
      {"two.dots.x", std::nullopt, {}, {}},
      {"", std::nullopt, {}, {}},
      {".", std::nullopt, {}, {}},
  };
  for (const Case& c : cases) {
    std::optional<std::string> pattern = search::Template(c.name);
    EXPECT_EQ(pattern, c.pattern) << c.name;
    if (!pattern) continue;
    for (const std::string& name : c.fit)
      EXPECT_TRUE(search::Fits(*pattern, name)) << c.name << " fits " << name;
    for (const std::string& name : c.misfit)
      EXPECT_FALSE(search::Fits(*pattern, name)) << c.name << " misfits " << name;
  }
}

TEST(DirectorySearch, WhichAttributesASearchFinds) {
  using namespace dos::attr;
  struct Case {
    uint8_t searched, entry;
    bool found;
    const char* intent;
  };
  const Case cases[] = {
      {0, 0, true, "a plain file"},
      {0, ReadOnly | Archive, true, "read-only and archive files always"},
      {0, Hidden, false, "hidden only when asked for"},
      {Hidden, Hidden, true, "asked for"},
      {0, System, false, "system only when asked for"},
      {Hidden | System, Hidden | System, true, "both asked for"},
      {Hidden, Hidden | System, false, "each bit must be asked for"},
      {0, Directory, false, "directories only when asked for"},
      {Directory, Directory, true, "asked for"},
      {Directory, 0, true, "asking for directories still finds files"},
      {Volume, 0, false, "a volume label search finds only the label"},
      {Volume, Volume, true, "the label"},
      {Directory | Hidden, Volume, false, "the label only in a search for it alone"},
  };
  for (const Case& c : cases) EXPECT_EQ(search::AttributesFit(c.searched, c.entry), c.found) << c.intent;
}

TEST(DirectorySearch, PackedDatesAndTimes) {
  auto local = [](int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
  };
  struct Case {
    std::tm time;
    search::PackedTime packed;
    const char* intent;
  };
  const Case cases[] = {
      {local(1994, 3, 15, 9, 31, 20), {9 << 11 | 31 << 5 | 10, 14 << 9 | 3 << 5 | 15}, "an ordinary time"},
      {local(1980, 1, 1, 0, 0, 0), {0, 1 << 5 | 1}, "the first day DOS has"},
      {local(1980, 1, 1, 0, 0, 59), {29, 1 << 5 | 1}, "seconds are kept halved"},
      {local(1979, 12, 31, 23, 59, 59), {0, 1 << 5 | 1}, "before 1980: its first moment"},
      {local(2107, 12, 31, 23, 59, 58), {23 << 11 | 59 << 5 | 29, 127 << 9 | 12 << 5 | 31}, "the last day"},
      {local(2200, 6, 1, 12, 0, 0),
       {23 << 11 | 59 << 5 | 29, 127 << 9 | 12 << 5 | 31},
       "after it: its last moment"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(search::Pack(c.time), c.packed) << c.intent;
  }
  std::tm back = search::Unpack({9 << 11 | 31 << 5 | 10, 14 << 9 | 3 << 5 | 15});
  EXPECT_EQ(back.tm_year, 94);
  EXPECT_EQ(back.tm_mon, 2);
  EXPECT_EQ(back.tm_mday, 15);
  EXPECT_EQ(back.tm_hour, 9);
  EXPECT_EQ(back.tm_min, 31);
  EXPECT_EQ(back.tm_sec, 20);
}

// INT 21h searches from DOS's own PSP, with the DTA at a scratch place.
struct Searches : DosMachine {
  Searches() { SetDta(DtaAt); }
  void SetDta(FarPtr at) {
    Registers r;
    r.ah(0x1A);
    r.ds = at.seg;
    r.dx = at.off;
    Int21(r);
  }
  search::FoundEntry& Found(FarPtr at = DtaAt) { return m.memory().At<search::FoundEntry>(at); }
  // 0 or the error.
  uint16_t First(const std::string& pattern, uint8_t attributes = 0) {
    PutText(NameAt, pattern);
    Registers r;
    r.ah(0x4E);
    r.cx = attributes;
    r.ds = NameAt.seg;
    r.dx = NameAt.off;
    r = Int21(r);
    return r.Carry() ? r.ax : 0;
  }
  uint16_t Next() {
    Registers r;
    r.ah(0x4F);
    r = Int21(r);
    return r.Carry() ? r.ax : 0;
  }
  // Every name a search finds, or the error of its first call.
  std::vector<std::string> All(const std::string& pattern, uint8_t attributes = 0) {
    std::vector<std::string> names;
    uint16_t error = First(pattern, attributes);
    if (error) return {"error " + std::to_string(error)};
    do names.push_back(Found().name);
    while (Next() == 0);
    return names;
  }
  uint16_t Open(const std::string& name) {
    PutText(NameAt, name);
    Registers r;
    r.ax = 0x3D02;
    r.ds = NameAt.seg;
    r.dx = NameAt.off;
    return Int21(r).ax;
  }
};

TEST(DosSearch, FindFirstAndNextListADirectory) {
  Searches s;
  fs::path c = s.settings.driveC;
  WriteHostFile(c / "b.txt", "bb");
  WriteHostFile(c / "A.TXT", "a");
  WriteHostFile(c / "README", "readme!");
  WriteHostFile(c / "LongFileName.txt", "not 8.3: DOS does not see it");
  WriteHostFile(c / "HIDDEN.SYS", "");
  fs::create_directory(c / "sub");
  WriteHostFile(c / "sub" / "inner.doc", "");
  s.PutText(NameAt, "HIDDEN.SYS");
  Registers hide;
  hide.ax = 0x4301;
  hide.cx = dos::attr::Hidden | dos::attr::System;
  hide.ds = NameAt.seg;
  hide.dx = NameAt.off;
  ASSERT_FALSE(s.Int21(hide).Carry());

  struct Case {
    const char* pattern;
    uint8_t attributes;
    std::vector<std::string> found;
    const char* intent;
  };
  const std::vector<Case> cases = {
      {"*.*", 0, {"A.TXT", "B.TXT", "README"}, "files in the order of their names, 8.3 names only"},
      {"*.*", 0x10, {"A.TXT", "B.TXT", "README", "SUB"}, "directories when asked for"},
      {"*.*", 0x16, {"A.TXT", "B.TXT", "HIDDEN.SYS", "README", "SUB"}, "hidden and system when asked for"},
      {"*.TXT", 0, {"A.TXT", "B.TXT"}, "a template"},
      {"?.txt", 0, {"A.TXT", "B.TXT"}, "in either case"},
      {"README", 0, {"README"}, "one name"},
      {"C:\\SUB\\*.*", 0x10, {".", "..", "INNER.DOC"}, "a directory's own entries first"},
      {"sub\\", 0x10, {"error 2"}, "no name to look for"},
      {"SUB", 0x10, {"SUB"}, "the directory itself"},
      {"*.XYZ", 0, {"error 18"}, "nothing fits: no more files"},
      {"NOSUCH\\*.*", 0, {"error 3"}, "a directory that is not there"},
      {"README\\*.*", 0, {"error 3"}, "a file is no directory"},
      {"bad|name", 0, {"error 2"}, "no name at all"},
      {"*.*", 0x08, {"error 18"}, "this drive has no volume label"},
  };
  for (const Case& k : cases) EXPECT_EQ(s.All(k.pattern, k.attributes), k.found) << k.intent;

  ASSERT_EQ(s.First("README"), 0);
  const search::FoundEntry& found = s.Found();
  EXPECT_EQ(uint32_t(found.size), 7u);
  EXPECT_EQ(+found.attributes, dos::attr::Archive);
  ASSERT_EQ(s.First("SUB", 0x10), 0);
  EXPECT_EQ(+found.size, 0u) << "a directory has no size";
  EXPECT_EQ(+found.attributes, dos::attr::Directory);
}

TEST(DosSearch, ASearchGoesOnAfterEntriesDeletedOrMadeMeanwhile) {
  Searches s;
  fs::path c = s.settings.driveC;
  for (const char* name : {"A.BAK", "B.BAK", "C.BAK"}) WriteHostFile(c / name, "");
  ASSERT_EQ(s.First("*.BAK"), 0);
  EXPECT_STREQ(s.Found().name, "A.BAK");
  fs::remove(c / "A.BAK");  // as DEL *.BAK does, entry by entry
  ASSERT_EQ(s.Next(), 0);
  EXPECT_STREQ(s.Found().name, "B.BAK") << "neither skipped nor stopped by the deletion";
  fs::remove(c / "B.BAK");
  WriteHostFile(c / "D.BAK", "");
  WriteHostFile(c / "0.BAK", "");
  ASSERT_EQ(s.Next(), 0);
  EXPECT_STREQ(s.Found().name, "C.BAK");
  ASSERT_EQ(s.Next(), 0);
  EXPECT_STREQ(s.Found().name, "D.BAK") << "an entry made after the last one given comes";
  EXPECT_EQ(s.Next(), NoMoreFiles) << "one made before it does not come back";
  EXPECT_EQ(s.Next(), NoMoreFiles) << "and the search stays ended";
}

TEST(DosSearch, EachDtaCarriesItsOwnSearch) {
  Searches s;
  fs::path c = s.settings.driveC;
  for (const char* name : {"A.TXT", "B.TXT", "X.DOC", "Y.DOC"}) WriteHostFile(c / name, "");
  ASSERT_EQ(s.First("*.TXT"), 0);
  s.SetDta(OtherDtaAt);
  ASSERT_EQ(s.First("*.DOC"), 0);
  EXPECT_STREQ(s.Found(OtherDtaAt).name, "X.DOC");
  s.SetDta(DtaAt);
  ASSERT_EQ(s.Next(), 0);
  EXPECT_STREQ(s.Found().name, "B.TXT") << "a nested search leaves the outer one where it was";
  s.SetDta(OtherDtaAt);
  ASSERT_EQ(s.Next(), 0);
  EXPECT_STREQ(s.Found(OtherDtaAt).name, "Y.DOC");

  s.SetDta(DtaAt);
  ASSERT_EQ(s.First("*.TXT"), 0);
  s.SetDta(OtherDtaAt);
  for (size_t i = 0; i < dos::Kernel::MaxSearches; ++i) ASSERT_EQ(s.First("*.DOC"), 0);
  s.SetDta(DtaAt);
  EXPECT_EQ(s.Next(), NoMoreFiles) << "a search the kernel no longer keeps ends";
}

TEST(DosSearch, AFilesDateAndTimeAreSetAndRead) {
  Searches s;
  WriteHostFile(s.Host("FILE.TXT"), "x");
  uint16_t handle = s.Open("FILE.TXT");
  const search::PackedTime stamp{9 << 11 | 31 << 5 | 10, 14 << 9 | 3 << 5 | 15};  // 03-15-94 9:31:20
  Registers set;
  set.ax = 0x5701;
  set.bx = handle;
  set.cx = stamp.time;
  set.dx = stamp.date;
  EXPECT_FALSE(s.Int21(set).Carry());
  Registers get;
  get.ax = 0x5700;
  get.bx = handle;
  get = s.Int21(get);
  EXPECT_FALSE(get.Carry());
  EXPECT_EQ(get.cx, stamp.time);
  EXPECT_EQ(get.dx, stamp.date);
  Registers close;
  close.ah(0x3E);
  close.bx = handle;
  s.Int21(close);

  ASSERT_EQ(s.First("FILE.TXT"), 0);
  EXPECT_EQ(s.Found().time, stamp.time) << "the search sees the same time";
  EXPECT_EQ(s.Found().date, stamp.date);

  Registers bad;
  bad.ax = 0x5700;
  bad.bx = 15;
  bad = s.Int21(bad);
  EXPECT_TRUE(bad.Carry());
  EXPECT_EQ(bad.ax, 6) << "a handle not open";
  Registers unknown;
  unknown.ax = 0x5702;
  unknown.bx = 1;
  unknown = s.Int21(unknown);
  EXPECT_TRUE(unknown.Carry());
  EXPECT_EQ(unknown.ax, 1);
  Registers con;
  con.ax = 0x5700;
  con.bx = 1;
  con = s.Int21(con);
  EXPECT_FALSE(con.Carry());
  EXPECT_EQ(con.dx, 14 << 9 | 3 << 5 | 15) << "a device has the system's date";
}

TEST(DosSearch, CanonicalNames) {
  Searches s;
  fs::create_directory(s.Host("SUB"));
  constexpr FarPtr AnswerAt{0x8000, 0x0300};
  auto truename = [&](const std::string& path) {
    s.PutText(NameAt, path);
    Registers r;
    r.ah(0x60);
    r.ds = NameAt.seg;
    r.si = NameAt.off;
    r.es = AnswerAt.seg;
    r.di = AnswerAt.off;
    r = s.Int21(r);
    return r.Carry() ? "error " + std::to_string(r.ax) : s.kernel().GuestText(AnswerAt);
  };
  struct Case {
    const char* path;
    const char* canonical;
  };
  const Case atRoot[] = {
      {"a.txt", "C:\\A.TXT"},
      {"sub\\..\\b", "C:\\B"},
      {"C:\\", "C:\\"},
      {".", "C:\\"},
      {"\\x\\*.txt", "C:\\X\\????????.TXT"},
      {"*.*", "C:\\????????.???"},
      {"a?", "C:\\A?"},
      {"longfilename.text", "C:\\LONGFILE.TEX"},
      {"bad|", "error 2"},
      {"bad|\\x", "error 3"},
  };
  for (const Case& c : atRoot) EXPECT_EQ(truename(c.path), c.canonical) << c.path;
  s.PutText(NameAt, "SUB");
  Registers cd;
  cd.ah(0x3B);
  cd.ds = NameAt.seg;
  cd.dx = NameAt.off;
  ASSERT_FALSE(s.Int21(cd).Carry());
  const Case inSub[] = {
      {".", "C:\\SUB"}, {"x", "C:\\SUB\\X"}, {"..\\x", "C:\\X"}, {"*", "C:\\SUB\\????????"}};
  for (const Case& c : inSub) EXPECT_EQ(truename(c.path), c.canonical) << "in SUB: " << c.path;
}

// A memory lister starts from the word before the list of lists and walks to the last block.
TEST(DosSearch, TheListOfListsLeadsToTheMemoryBlocks) {
  DosMachine d;
  Registers r;
  r.ah(0x52);
  r = d.Int21(r);
  uint16_t first = d.m.memory().Word(FarPtr{r.es, uint16_t(r.bx - 2)});
  EXPECT_EQ(first, dos::FirstMcbSegment);
  uint16_t segment = first;
  int blocks = 0;
  for (; blocks < 100; ++blocks) {
    const auto& block = d.m.memory().At<dos::mcb::Mcb>({segment, 0});
    ASSERT_TRUE(block.type == dos::mcb::Middle || block.type == dos::mcb::Last);
    if (block.type == dos::mcb::Last) break;
    segment = uint16_t(segment + 1 + block.size);
  }
  EXPECT_LT(blocks, 100) << "the chain ends";
  const auto& lists = d.m.memory().At<dos::ListOfLists>({r.es, r.bx});
  EXPECT_EQ(lists.sectorBytes, 512);
  EXPECT_EQ(lists.lastDrive, 5);
  EXPECT_EQ(std::string(d.m.memory().At<dos::DeviceHeader>(lists.consoleDevice).name, 8), "CON     ");
}

}  // namespace
