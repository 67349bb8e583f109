#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <functional>

#include "dos_fixture.h"
#include "ordinary_user.h"
#include "platform/bios/disk_bios.h"
#include "platform/dos/host_drive.h"

namespace {

namespace fs = std::filesystem;
using dos_test::DosMachine;
using dos_test::ReadHostFile;
using dos_test::WriteHostFile;
using machine::FarPtr;
using machine::Registers;

constexpr FarPtr NameAt{0x8000, 0x0000};
constexpr FarPtr SecondNameAt{0x8000, 0x0100};
constexpr FarPtr BufferAt{0x8000, 0x0200};

// INT 21h file calls from DOS's own PSP, names and buffers at a scratch place.
struct Files : DosMachine {
  using DosMachine::DosMachine;

  Registers Call(uint16_t ax, const std::string& name, uint16_t cx = 0) {
    PutText(NameAt, name);
    Registers r;
    r.ax = ax;
    r.cx = cx;
    r.ds = NameAt.seg;
    r.dx = NameAt.off;
    return Int21(r);
  }
  Registers Open(const std::string& name, uint8_t access = 0) {
    return Call(uint16_t(0x3D00 | access), name);
  }
  Registers Create(const std::string& name, uint16_t attributes = 0) {
    return Call(0x3C00, name, attributes);
  }
  Registers Transfer(uint8_t fn, uint16_t handle, uint16_t count) {
    return DosMachine::Transfer(fn, handle, count, BufferAt);
  }
  std::string ReadAll(uint16_t handle) {
    Registers r = Transfer(0x3F, handle, 512);
    std::string s;
    for (uint16_t i = 0; i < r.ax; ++i) s += char(m.memory().Byte(BufferAt + i));
    return s;
  }
  Registers WriteText(uint16_t handle, const std::string& text) {
    PutText(BufferAt, text);
    return Transfer(0x40, handle, uint16_t(text.size()));
  }
  void Close(uint16_t handle) {
    Registers r;
    r.ah(0x3E);
    r.bx = handle;
    Int21(r);
  }
  uint16_t Attributes(const std::string& name) { return Call(0x4300, name).cx; }
  Registers Rename(const std::string& from, const std::string& to) {
    PutText(NameAt, from);
    PutText(SecondNameAt, to);
    Registers r;
    r.ah(0x56);
    r.ds = NameAt.seg;
    r.dx = NameAt.off;
    r.es = SecondNameAt.seg;
    r.di = SecondNameAt.off;
    return Int21(r);
  }
  Registers SetAttributes(const std::string& name, uint16_t a) { return Call(0x4301, name, a); }
};

// No DOS name climbs out of the drive's folder; a link, the host user's own doing, is followed
// wherever it points, to a file or a folder.
TEST(DosFiles, PathsStayInsideTheDriveAndLinksAreFollowed) {
  dos_test::TempFolder outside;
  WriteHostFile(outside.path() / "secret.txt", "secret");
  Files f;
  fs::path c = f.settings.driveC;
  WriteHostFile(c / "inside.txt", "inside");
  fs::create_directory(c / "sub");
  WriteHostFile(c / "sub" / "deep.txt", "deep");
  fs::create_symlink(outside.path() / "secret.txt", c / "out");
  fs::create_symlink(outside.path(), c / "outdir");
  fs::create_symlink(c / "inside.txt", c / "in");
  fs::create_symlink(outside.path() / "nothing", c / "dangle");
  fs::create_symlink("/dev/zero", c / "device");

  struct Case {
    const char* intent;
    const char* path;
    uint16_t error;       // 0: opens
    const char* content;  // what it reads
  };
  const Case cases[] = {
      {"an upper-case name finds a lower-case host file", "C:\\INSIDE.TXT", 0, "inside"},
      {"a lower-case name finds it too", "inside.txt", 0, "inside"},
      {"a subdirectory", "sub\\DEEP.TXT", 0, "deep"},
      {".. stops at the root", "SUB\\..\\..\\..\\INSIDE.TXT", 0, "inside"},
      {".. above the root finds nothing outside", "..\\SECRET.TXT", 2, ""},
      {"an extension is cut to three letters", "INSIDE.TXTXYZ", 0, "inside"},
      {"a link to a file inside is followed", "IN", 0, "inside"},
      {"a link to a file outside is followed", "OUT", 0, "secret"},
      {"a link to a folder outside is followed", "OUTDIR\\SECRET.TXT", 0, "secret"},
      {".. in a linked folder is the DOS path's own", "OUTDIR\\..\\INSIDE.TXT", 0, "inside"},
      {"a link that leads nowhere is refused", "DANGLE", 5, ""},
      {"a link to a device is refused", "DEVICE", 5, ""},
      {"a missing directory", "NOSUCH\\X", 3, ""},
      {"a host path is no DOS path", "C:\\ETC\\PASSWD", 3, ""},
  };
  for (const Case& k : cases) {
    Registers r = f.Open(k.path);
    ASSERT_EQ(r.Carry() ? r.ax : 0, k.error) << k.intent;
    if (!r.Carry()) {
      EXPECT_EQ(f.ReadAll(r.ax), k.content) << k.intent;
      f.Close(r.ax);
    }
  }

  // A link that leads nowhere is never replaced by a new file, nor its target made.
  Registers r = f.Create("DANGLE");
  EXPECT_TRUE(r.Carry());
  EXPECT_EQ(r.ax, 5);
  EXPECT_TRUE(fs::is_symlink(c / "dangle"));
  EXPECT_FALSE(fs::exists(outside.path() / "nothing"));
}

// Writing a file anew through a link replaces the file it points to, beside it, and the link
// stays a link; deleting or renaming the name changes the link, never its target.
TEST(DosFiles, ALinkIsWrittenThroughAndDeletedOrRenamedAsItself) {
  dos_test::TempFolder outside;
  Files f;
  fs::path c = f.settings.driveC;
  fs::create_directory(c / "sub");
  WriteHostFile(c / "sub" / "REAL.EVT", "old");
  WriteHostFile(outside.path() / "COMEVENT", "old outside");
  fs::create_symlink("sub/REAL.EVT", c / "INLINK");
  fs::create_symlink(outside.path() / "COMEVENT", c / "COMEVENT");

  for (const char* name : {"INLINK", "COMEVENT"}) {
    SCOPED_TRACE(name);
    uint16_t h = f.Create(name).ax;
    f.WriteText(h, "new");
    f.Close(h);
    EXPECT_TRUE(fs::is_symlink(c / name)) << "the link stays a link";
    EXPECT_EQ(ReadHostFile(c / name), "new") << "its target holds what was written";
  }
  EXPECT_EQ(ReadHostFile(outside.path() / "COMEVENT"), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1)
      << "nothing else is left beside the target";

  EXPECT_FALSE(f.Call(0x4100, "INLINK").Carry());
  EXPECT_FALSE(fs::exists(fs::symlink_status(c / "INLINK")));
  EXPECT_EQ(ReadHostFile(c / "sub" / "REAL.EVT"), "new") << "DEL leaves the target";

  EXPECT_FALSE(f.Rename("COMEVENT", "MOVED").Carry());
  EXPECT_TRUE(fs::is_symlink(c / "MOVED")) << "REN renames the link";
  EXPECT_EQ(ReadHostFile(outside.path() / "COMEVENT"), "new") << "and leaves the target where it is";
}

// Host files that differ only in case answer to one DOS name: the name is refused, whatever
// the call, both files stay as they are, and the host is told which files clash.
TEST(DosFiles, HostFilesThatDifferOnlyInCaseAreRefusedAndKept) {
  Files f;
  fs::path c = f.settings.driveC;
  WriteHostFile(c / "COMEVENT", "two hundred events");
  WriteHostFile(c / "comevent", "one event");
  WriteHostFile(c / "OTHER", "other");
  struct Case {
    const char* intent;
    std::function<Registers()> call;
  };
  const Case cases[] = {
      {"open", [&] { return f.Open("COMEVENT"); }},
      {"open for writing", [&] { return f.Open("comevent", 1); }},
      {"create", [&] { return f.Create("COMEVENT"); }},
      {"delete", [&] { return f.Call(0x4100, "COMEVENT"); }},
      {"attributes", [&] { return f.Call(0x4300, "COMEVENT"); }},
      {"set attributes", [&] { return f.Call(0x4301, "COMEVENT", 0x01); }},
      {"rename from it", [&] { return f.Rename("COMEVENT", "NEWNAME"); }},
      {"rename onto it", [&] { return f.Rename("OTHER", "COMEVENT"); }},
  };
  for (const Case& k : cases) {
    Registers r = k.call();
    EXPECT_TRUE(r.Carry()) << k.intent;
    EXPECT_EQ(r.ax, 5) << k.intent << ": access denied";
  }
  EXPECT_EQ(ReadHostFile(c / "COMEVENT"), "two hundred events");
  EXPECT_EQ(ReadHostFile(c / "comevent"), "one event");
  EXPECT_EQ(ReadHostFile(c / "OTHER"), "other");
  ASSERT_EQ(f.host.notices.size(), 1u) << "told once";
  EXPECT_NE(f.host.notices[0].find("\"COMEVENT\", \"comevent\""), std::string::npos) << f.host.notices[0];
}

// A file being made appears whole at its close, readable and writable by its owner alone; one
// whose writes fell short on a full disk is dropped, and what stood there before stays.
TEST(DosFiles, ACreatedFileAppearsWholeAtItsClose) {
  Files f([](dos::Settings& s) { s.driveBytes = 4096; });
  fs::path c = f.settings.driveC;
  WriteHostFile(c / "OLD", "old");
  fs::permissions(c / "OLD", fs::perms(0644));

  uint16_t made = f.Create("NEW").ax;
  f.WriteText(made, "new");
  EXPECT_FALSE(fs::exists(c / "NEW")) << "not there before its close";
  f.Close(made);
  EXPECT_EQ(ReadHostFile(c / "NEW"), "new");
  struct stat st;
  ASSERT_EQ(::stat((c / "NEW").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  uint16_t over = f.Create("OLD").ax;
  f.WriteText(over, "replaced");
  EXPECT_EQ(ReadHostFile(c / "OLD"), "old") << "the old file stands until the close";
  f.Close(over);
  EXPECT_EQ(ReadHostFile(c / "OLD"), "replaced");
  ASSERT_EQ(::stat((c / "OLD").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "a replaced file is made anew";

  uint16_t tooBig = f.Create("OLD").ax;
  Registers shortWrite = f.WriteText(tooBig, std::string(4090, 'x'));
  EXPECT_LT(shortWrite.ax, 4090) << "the disk is full";
  Registers close;
  close.ah(0x3E);
  close.bx = tooBig;
  EXPECT_TRUE(f.Int21(close).Carry()) << "the close says the file was not made";
  EXPECT_EQ(ReadHostFile(c / "OLD"), "replaced");

  uint16_t readOnly = f.Create("LOCKED", 0x01).ax;
  f.Close(readOnly);
  ASSERT_EQ(::stat((c / "LOCKED").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0400u);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(c)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"LOCKED", "NEW", "OLD"})) << "no scratch file is left";
}

TEST(DosFiles, NewFilesAreMadeInUpperCase) {
  Files f;
  Registers r = f.Create("c:\\newfile.txt");
  ASSERT_FALSE(r.Carry());
  f.WriteText(r.ax, "x");
  f.Close(r.ax);
  EXPECT_TRUE(fs::exists(f.Host("NEWFILE.TXT")));
  EXPECT_FALSE(fs::exists(f.Host("newfile.txt")));
}

// Attributes set on one machine are there on the next machine over the same folder.
TEST(DosFiles, AttributesSurviveANewMachine) {
  dos_test::TempFolder drive;
  const uint16_t values[] = {0x00, 0x01, 0x02, 0x04, 0x20, 0x06, 0x27};
  {
    Files f({}, drive.path());
    for (uint16_t a : values) {
      std::string name = "F" + std::to_string(a);
      Registers r = f.Create(name);
      ASSERT_FALSE(r.Carry());
      f.Close(r.ax);
      ASSERT_FALSE(f.SetAttributes(name, a).Carry()) << a;
    }
  }
  Files next({}, drive.path());
  for (uint16_t a : values) {
    std::string name = "F" + std::to_string(a);
    EXPECT_EQ(next.Attributes(name), a) << name;
    struct stat st;
    ASSERT_EQ(::stat(next.Host(name).c_str(), &st), 0);
    EXPECT_EQ(!(st.st_mode & S_IWUSR), bool(a & 0x01))
        << "read-only is the host's write permission: " << name;
  }
  char text[16] = {};
  ASSERT_GT(::getxattr(next.Host("F6").c_str(), "user.DOSATTRIB", text, sizeof text - 1), 0);
  EXPECT_STREQ(text, "0x6") << "the value other tools read";
}

TEST(DosFiles, WithoutExtendedAttributesTheBitsLastForTheRunOnly) {
  dos_test::TempFolder drive;
  auto noAttributes = [](dos::Settings& s) { s.extendedAttributes = false; };
  {
    Files f(noAttributes, drive.path());
    Registers r = f.Create("HIDDEN");
    f.Close(r.ax);
    f.SetAttributes("HIDDEN", 0x03);
    EXPECT_EQ(f.Attributes("HIDDEN"), 0x03);
  }
  Files next(noAttributes, drive.path());
  EXPECT_EQ(next.Attributes("HIDDEN"), 0x21)
      << "read-only stays with the host; the others fall back to archive";
}

std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", value);
  return text;
}

// Read-only on a directory is DOS's mark alone: the host directory keeps its write permission,
// so files are still made in it, as DOS makes them. Run as an ordinary user, since root writes
// through every permission.
TEST(DosFiles, AReadOnlyDirectoryStillTakesNewFiles) {
  struct Case {
    const char* intent;
    bool extendedAttributes;
    uint16_t onTheNextMachine;
  };
  const Case cases[] = {
      {"kept in the extended attribute", true, 0x11},
      {"kept in memory where there are none: for the run only", false, 0x10},
  };
  for (const Case& c : cases) {
    dos_test::TempFolder drive;
    fs::create_directory(drive.path() / "SUB");
    auto settings = [&](dos::Settings& s) { s.extendedAttributes = c.extendedAttributes; };
    dos_test::UserRun run = dos_test::RunAsOrdinaryUser(drive.path(), [&]() -> std::string {
      {
        Files f(settings, drive.path());
        if (f.SetAttributes("SUB", 0x01).Carry()) return "read-only was refused";
        if (uint16_t a = f.Attributes("SUB"); a != 0x11) return "the directory shows " + Hex(a);
        struct stat st;
        if (::stat((drive.path() / "SUB").c_str(), &st) != 0 || !(st.st_mode & S_IWUSR)) {
          return "the host directory lost its write permission";
        }
        Registers r = f.Create("SUB\\NEW.TXT");
        if (r.Carry()) return "no new file in it: error " + Hex(r.ax);
        f.WriteText(r.ax, "new");
        f.Close(r.ax);
        if (ReadHostFile(drive.path() / "SUB" / "NEW.TXT") != "new") return "the new file is not on the host";
      }
      Files next(settings, drive.path());
      if (uint16_t a = next.Attributes("SUB"); a != c.onTheNextMachine)
        return "the next machine shows " + Hex(a);
      if (next.SetAttributes("SUB", 0x00).Carry() || next.Attributes("SUB") != 0x10) return "read-only stays";
      return "";
    });
    if (!run.skipped.empty()) GTEST_SKIP() << "needs an ordinary user: " << run.skipped;
    EXPECT_EQ(run.complaint, "") << c.intent;
  }
}

// A read-only file keeps its other bits too when the user is not root, though the host's
// permission that makes it read-only also guards its extended attributes.
TEST(DosFiles, AnOrdinaryUsersReadOnlyFilesKeepEveryBit) {
  struct Case {
    const char* intent;
    std::vector<uint16_t> setInTurn;
  };
  const Case cases[] = {
      {"read-only and hidden at once", {0x03}},
      {"read-only, system and archive at once", {0x25}},
      {"hidden added to a read-only file", {0x01, 0x03}},
      {"read-only taken off a hidden one", {0x03, 0x02}},
  };
  for (const Case& c : cases) {
    dos_test::TempFolder drive;
    dos_test::UserRun run = dos_test::RunAsOrdinaryUser(drive.path(), [&]() -> std::string {
      {
        Files f({}, drive.path());
        Registers r = f.Create("FILE");
        if (r.Carry()) return "no file";
        f.Close(r.ax);
        for (uint16_t a : c.setInTurn) {
          if (f.SetAttributes("FILE", a).Carry()) return "setting " + Hex(a) + " was refused";
        }
      }
      Files next({}, drive.path());
      if (uint16_t a = next.Attributes("FILE"); a != c.setInTurn.back())
        return "the next machine shows " + Hex(a);
      return "";
    });
    if (!run.skipped.empty()) GTEST_SKIP() << "needs an ordinary user: " << run.skipped;
    EXPECT_EQ(run.complaint, "") << c.intent;
  }
}

TEST(DosFiles, ReadOnlyFilesRefuseWriting) {
  Files f;
  Registers r = f.Create("LOCKED");
  f.WriteText(r.ax, "data");
  f.Close(r.ax);
  f.SetAttributes("LOCKED", 0x01);
  struct Case {
    const char* intent;
    std::function<Registers()> call;
  };
  const Case cases[] = {
      {"open for writing", [&] { return f.Open("LOCKED", 1); }},
      {"open for reading and writing", [&] { return f.Open("LOCKED", 2); }},
      {"create over it", [&] { return f.Create("LOCKED"); }},
      {"delete it", [&] { return f.Call(0x4100, "LOCKED"); }},
  };
  for (const Case& k : cases) {
    Registers answer = k.call();
    EXPECT_TRUE(answer.Carry()) << k.intent;
    EXPECT_EQ(answer.ax, 5) << k.intent;
  }
  Registers read = f.Open("LOCKED", 0);
  ASSERT_FALSE(read.Carry());
  EXPECT_EQ(f.ReadAll(read.ax), "data");
}

TEST(DosFiles, HandlesReadWriteSeekAndCut) {
  Files f;
  Registers r = f.Create("DATA");
  uint16_t h = r.ax;
  EXPECT_EQ(f.WriteText(h, "hello world").ax, 11);
  Registers seek;
  seek.ax = 0x4200;
  seek.bx = h;
  seek.dx = 5;
  EXPECT_EQ(f.Int21(seek).ax, 5);
  EXPECT_EQ(f.Transfer(0x40, h, 0).ax, 0) << "a write of nothing cuts the file here";
  seek.ax = 0x4200;
  seek.dx = 0;
  f.Int21(seek);
  EXPECT_EQ(f.ReadAll(h), "hello");
  f.Close(h);
  Registers again;
  again.ah(0x3E);
  again.bx = h;
  EXPECT_EQ(f.Int21(again).ax, 6) << "a closed handle is invalid";
}

TEST(DosFiles, RenameAndDelete) {
  Files f;
  for (const char* name : {"A", "B"}) f.Close(f.Create(name).ax);
  auto rename = [&](const std::string& from, const std::string& to) {
    Registers r = f.Rename(from, to);
    return r.Carry() ? r.ax : uint16_t(0);
  };
  EXPECT_EQ(rename("A", "B"), 5) << "the new name exists";
  EXPECT_EQ(rename("A", "D:\\A"), 0x11) << "not the same drive";
  EXPECT_EQ(rename("MISSING", "X"), 2);
  EXPECT_EQ(rename("A", "c.txt"), 0);
  EXPECT_TRUE(fs::exists(f.Host("C.TXT")));
  EXPECT_FALSE(fs::exists(f.Host("A")));
  EXPECT_FALSE(f.Call(0x4100, "C.TXT").Carry());
  EXPECT_FALSE(fs::exists(f.Host("C.TXT")));
  EXPECT_EQ(f.Call(0x4100, "C.TXT").ax, 2);
}

TEST(DosFiles, FreeSpaceFitsFunction36h) {
  struct Case {
    const char* intent;
    uint64_t total, free, hostBlock;
    dos::FreeSpace expected;
  };
  const Case cases[] = {
      {"a small disk has one-sector clusters", 10u << 20, 5u << 20, 512, {1, 10240, 512, 20480}},
      {"clusters grow until the count fits", 100u << 20, 1u << 20, 512, {4, 512, 512, 51200}},
      {"a large disk is capped at FFFEh clusters of 32 KiB",
       100ull << 30,
       50ull << 30,
       512,
       {64, 0xFFFE, 512, 0xFFFE}},
      {"free space never exceeds the total", 1u << 20, 2u << 20, 512, {1, 2048, 512, 2048}},
      {"a cluster is no smaller than the host's block", 256u << 10, 212u << 10, 4096, {8, 53, 512, 64}},
  };
  for (const Case& k : cases) {
    dos::FreeSpace s = dos::CapFreeSpace(k.total, k.free, k.hostBlock);
    EXPECT_EQ(s.sectorsPerCluster, k.expected.sectorsPerCluster) << k.intent;
    EXPECT_EQ(s.freeClusters, k.expected.freeClusters) << k.intent;
    EXPECT_EQ(s.bytesPerSector, k.expected.bytesPerSector) << k.intent;
    EXPECT_EQ(s.totalClusters, k.expected.totalClusters) << k.intent;
  }
  Files f;
  Registers r;
  r.ah(0x36);
  r.dl(0);
  EXPECT_NE(f.Int21(r).ax, 0xFFFF) << "the current drive answers";
  r.ah(0x36);
  r.dl(1);
  EXPECT_EQ(f.Int21(r).ax, 0xFFFF) << "A: has no disk";
}

TEST(DosFiles, DevicesAnswerByNameAndIoctl) {
  Files f;
  f.dos->AddDevice("EMMXXXX0");
  auto info = [&](uint16_t handle, uint8_t fn) {
    Registers r;
    r.ax = uint16_t(0x4400 | fn);
    r.bx = handle;
    return f.Int21(r);
  };
  Registers nul = f.Open("C:\\SUB\\NUL.TXT", 1);
  ASSERT_FALSE(nul.Carry()) << "NUL in any directory and with any extension";
  EXPECT_EQ(f.WriteText(nul.ax, "gone").ax, 4);
  EXPECT_EQ(info(nul.ax, 0x00).dx & 0x84, 0x84) << "a character device, the NUL one";

  Registers ems = f.Open("EMMXXXX0", 2);
  ASSERT_FALSE(ems.Carry());
  EXPECT_TRUE(info(ems.ax, 0x00).dx & 0x80);
  EXPECT_EQ(info(ems.ax, 0x07).al(), 0xFF) << "ready for output";
  EXPECT_FALSE(info(ems.ax, 0x0A).dx & 0x8000) << "not remote";

  Registers file = f.Create("PLAIN");
  Registers plain = info(file.ax, 0x00);
  EXPECT_EQ(plain.dx & 0x80, 0) << "a file is no device";
  EXPECT_EQ(plain.dx & 0x3F, 2) << "on drive C:";
  EXPECT_EQ(info(file.ax, 0x07).al(), 0xFF);
  EXPECT_EQ(info(1, 0x00).dx & 0x83, 0x83) << "standard output is the console";
  EXPECT_EQ(info(19, 0x00).ax, 6) << "no such handle";
}

struct Printer : machine::PrinterPort {
  bool Ready() const override { return ready; }
  bool Write(uint8_t b) override {
    if (!ready) return false;
    printed += char(b);
    return true;
  }
  bool ready = true;
  std::string printed;
};

TEST(DosFiles, ThePrinterIsWrittenThroughInt17h) {
  Files f;
  Printer printer;
  f.m.SetPrinter(&printer);
  int calls = 0;
  machine::FarPtr bios = f.m.Vector(0x17);
  f.m.InstallRoutine({0x9000, 0}, [&](Registers& r) {
    ++calls;
    f.m.CallHandler(bios, r);
  });
  f.m.SetVector(0x17, {0x9000, 0});
  Registers lpt = f.Open("LPT1", 1);
  f.WriteText(lpt.ax, "ab\f");
  Registers fn05;
  fn05.ah(0x05);
  fn05.dl('c');
  f.Int21(fn05);
  EXPECT_EQ(printer.printed, "ab\fc");
  EXPECT_EQ(calls, 4) << "a hook on INT 17h sees every byte";
}

// A drive that holds a given number of bytes: writes past it are short, as on a full disk, and
// what is cut or deleted is room again.
TEST(DosFiles, ADriveOfFixedSizeFillsUp) {
  Files f([](dos::Settings& s) { s.driveBytes = 4096; });
  auto freeClusters = [&] {
    Registers r;
    r.ah(0x36);
    r.dl(0);
    return f.Int21(r).bx;
  };
  auto seek = [&](uint16_t h, uint16_t to) {
    Registers r;
    r.ax = 0x4200;
    r.bx = h;
    r.dx = to;
    f.Int21(r);
  };
  f.Close(f.Create("DATA").ax);
  uint16_t h = f.Open("DATA", 2).ax;
  EXPECT_EQ(freeClusters(), 8) << "4096 bytes in 512-byte clusters";
  EXPECT_EQ(f.WriteText(h, std::string(4000, 'a')).ax, 4000);
  Registers full = f.WriteText(h, std::string(200, 'b'));
  EXPECT_FALSE(full.Carry());
  EXPECT_EQ(full.ax, 96) << "a short write, no error";
  EXPECT_EQ(f.WriteText(h, "c").ax, 0);
  EXPECT_EQ(freeClusters(), 0);
  seek(h, 0);
  EXPECT_EQ(f.WriteText(h, std::string(100, 'd')).ax, 100) << "writing over the file takes no room";
  EXPECT_EQ(f.Transfer(0x40, h, 0).ax, 0) << "cut at 100 bytes";
  EXPECT_EQ(freeClusters(), 7);
  f.Close(h);
  EXPECT_EQ(fs::file_size(f.Host("DATA")), 100u);
  f.Call(0x4100, "DATA");
  EXPECT_EQ(freeClusters(), 8);
}

TEST(DosFiles, CommitIsThereFromDos330) {
  struct Case {
    const char* intent;
    uint8_t major, minor;
    bool commits;
  };
  const Case cases[] = {
      {"DOS 5.0", 5, 0, true},
      {"DOS 3.30", 3, 30, true},
      {"DOS 3.20 has no function 68h", 3, 20, false},
  };
  for (const Case& c : cases) {
    Files f([&](dos::Settings& s) {
      s.versionMajor = c.major;
      s.versionMinor = c.minor;
    });
    uint16_t h = f.Create("DATA").ax;
    f.WriteText(h, "written");
    Registers r;
    r.ax = 0x68FF;
    r.bx = h;
    r = f.Int21(r);
    EXPECT_EQ(r.al(), c.commits ? 0xFF : 0x00) << c.intent << ": AL stays, or reads 0 where 68h is unknown";
    EXPECT_FALSE(r.Carry()) << c.intent;
    r.ax = 0x6800;
    r.bx = 0x99;
    r.SetCarry(false);
    r = f.Int21(r);
    EXPECT_EQ(r.Carry(), c.commits) << c.intent << ": an invalid handle";
    if (c.commits) {
      EXPECT_EQ(r.ax, 6) << c.intent;
    }
    f.Close(h);
    EXPECT_EQ(ReadHostFile(f.Host("DATA")), "written") << c.intent;
  }
}

}  // namespace
