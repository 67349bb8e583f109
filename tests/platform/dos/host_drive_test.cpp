// Drive C:'s lookups and attribute records straight on the host folder, without a machine.
#include "platform/dos/host_drive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "dos_fixture.h"
#include "platform/dos/directory_cache.h"

namespace {

namespace fs = std::filesystem;
using dos::Error;
using dos::HostDrive;
using dos_test::ReadHostFile;
using dos_test::TempFolder;
using dos_test::WriteHostFile;

// Runs `change` in a child process, as another program on the host would change the folder.
void InAnotherProcess(const std::function<void()>& change) {
  pid_t child = ::fork();
  if (child == 0) {
    change();
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Lets the folders' last changes grow old enough for a lookup to keep what it reads of them (a
// folder changed within the last grain of its file system's clock is read at every lookup).
void LetTheFoldersSettle() {
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
}

// What a lookup of one name gave: the host file's contents, or the DOS error.
std::string Outcome(const dos::Result<fs::path>& found) {
  if (!found.ok()) return "error " + std::to_string(int(found.error));
  return fs::is_symlink(found.value) ? "link" : ReadHostFile(found.value);
}

// A drive on its own folder, home/c/ inside a folder that also holds what lies outside the drive.
struct Drive {
  Drive() {
    fs::create_directories(c);
    drive.SetNotice([this](const std::string& text) { notices.push_back(text); });
  }
  std::string Find(const std::vector<std::string>& components) { return Outcome(drive.Find(components)); }

  TempFolder folder;
  fs::path c = folder.path() / "home" / "c";
  HostDrive drive{c, true};
  std::vector<std::string> notices;
};

// A name is the host entry whose upper-case spelling it is, alone; two such entries refuse it.
TEST(HostDrive, ANameIsTheOneEntryThatAnswersToIt) {
  struct Case {
    const char* intent;
    std::vector<std::pair<std::string, std::string>> files;  // host name, contents
    std::vector<std::string> components;
    std::string outcome;
  };
  const Case cases[] = {
      {"the upper-case spelling", {{"EVENTS.EVT", "upper"}}, {"EVENTS.EVT"}, "upper"},
      {"the lower-case spelling", {{"events.evt", "lower"}}, {"EVENTS.EVT"}, "lower"},
      {"a mixed spelling", {{"Events.Evt", "mixed"}}, {"EVENTS.EVT"}, "mixed"},
      {"no spelling of it", {{"OTHER.EVT", "other"}}, {"EVENTS.EVT"}, "error 2"},
      {"upper and lower twins", {{"EVENTS.EVT", "a"}, {"events.evt", "b"}}, {"EVENTS.EVT"}, "error 5"},
      {"twins neither upper nor lower",
       {{"Events.evt", "a"}, {"eVENTS.EVT", "b"}},
       {"EVENTS.EVT"},
       "error 5"},
      {"twins beside the exact spelling",
       {{"EVENTS.EVT", "a"}, {"Events.Evt", "b"}},
       {"EVENTS.EVT"},
       "error 5"},
      {"in a folder of another spelling", {{"sub/FILE", "deep"}}, {"SUB", "FILE"}, "deep"},
      {"a folder that is missing", {{"FILE", "top"}}, {"SUB", "FILE"}, "error 3"},
      {"a file taken for a folder", {{"SUB", "file"}}, {"SUB", "FILE"}, "error 3"},
      {"twin folders on the way", {{"sub/FILE", "a"}, {"SUB/FILE", "b"}}, {"SUB", "FILE"}, "error 5"},
  };
  for (const Case& k : cases) {
    Drive d;
    for (const auto& [name, contents] : k.files) {
      fs::create_directories((d.c / name).parent_path());
      WriteHostFile(d.c / name, contents);
    }
    EXPECT_EQ(d.Find(k.components), k.outcome) << k.intent;
    EXPECT_EQ(d.Find(k.components), k.outcome) << k.intent << ", asked again";
    EXPECT_EQ(d.notices.empty(), k.outcome != "error 5") << k.intent << ": the host is told of twins";
  }
}

// A link is followed to a file or a folder, wherever it leads; one that leads nowhere, or to
// something that is neither, is refused; FindEntry gives the link itself.
TEST(HostDrive, LinksAreFollowedOrRefused) {
  Drive d;
  fs::path outside = d.folder.path() / "outside";
  fs::create_directory(outside);
  WriteHostFile(outside / "TARGET", "outside");
  fs::create_symlink(outside / "TARGET", d.c / "tofile");
  fs::create_symlink(outside, d.c / "TODIR");
  fs::create_symlink(d.c / "missing", d.c / "DANGLING");
  ASSERT_EQ(::mkfifo((outside / "FIFO").c_str(), 0600), 0);
  fs::create_symlink(outside / "FIFO", d.c / "TOFIFO");
  struct Case {
    std::vector<std::string> components;
    std::string found, entry;  // by Find, by FindEntry
  };
  const Case cases[] = {
      {{"TOFILE"}, "outside", "link"},
      {{"TODIR", "TARGET"}, "outside", "outside"},
      {{"DANGLING"}, "error 5", "link"},
      {{"TOFIFO"}, "error 5", "link"},
      {{"DANGLING", "FILE"}, "error 5", "error 5"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(d.Find(k.components), k.found) << k.components.front();
    EXPECT_EQ(Outcome(d.drive.FindEntry(k.components)), k.entry) << k.components.front();
  }
}

// What another program does to the folders between two lookups shows in the second one, as if
// every lookup read the folders afresh.
TEST(HostDrive, AChangeByAnotherProcessShowsInTheNextLookup) {
  struct Case {
    const char* intent;
    std::function<void(const fs::path& c)> change;
    std::vector<std::string> components;
    std::string outcome;
  };
  const Case cases[] = {
      {"a twin made",
       [](const fs::path& c) { WriteHostFile(c / "events.evt", "twin"); },
       {"EVENTS.EVT"},
       "error 5"},
      {"a twin made in a folder",
       [](const fs::path& c) { WriteHostFile(c / "SUB" / "file", "twin"); },
       {"SUB", "FILE"},
       "error 5"},
      {"the file removed",
       [](const fs::path& c) { fs::remove(c / "EVENTS.EVT"); },
       {"EVENTS.EVT"},
       "error 2"},
      {"the file renamed to another spelling",
       [](const fs::path& c) { fs::rename(c / "EVENTS.EVT", c / "events.evt"); },
       {"EVENTS.EVT"},
       "first"},
      {"another file renamed over it",
       [](const fs::path& c) {
         WriteHostFile(c / ".scratch", "replaced");
         fs::rename(c / ".scratch", c / "EVENTS.EVT");
       },
       {"EVENTS.EVT"},
       "replaced"},
      {"a new file made", [](const fs::path& c) { WriteHostFile(c / "new.evt", "new"); }, {"NEW.EVT"}, "new"},
      {"a link made in a twin's place",
       [](const fs::path& c) { fs::create_symlink(c / "SUB" / "FILE", c / "Events.Evt"); },
       {"EVENTS.EVT"},
       "error 5"},
      {"the folder replaced",
       [](const fs::path& c) {
         fs::rename(c / "SUB", c / "OLD");
         fs::create_directory(c / "sub");
         WriteHostFile(c / "sub" / "FILE", "replacement");
       },
       {"SUB", "FILE"},
       "replacement"},
      {"a twin made in a folder that was replaced",
       [](const fs::path& c) {
         fs::rename(c / "SUB", c / "OLD");
         fs::create_directory(c / "SUB");
         WriteHostFile(c / "SUB" / "FILE", "one");
         WriteHostFile(c / "SUB" / "file", "two");
       },
       {"SUB", "FILE"},
       "error 5"},
      {"the drive's own folder replaced",
       [](const fs::path& c) {
         fs::rename(c, c.parent_path() / "old-c");
         fs::create_directory(c);
         WriteHostFile(c / "events.evt", "new drive");
       },
       {"EVENTS.EVT"},
       "new drive"},
      {"a folder above the drive's replaced by one with twins",
       [](const fs::path& c) {
         fs::rename(c.parent_path(), c.parent_path().parent_path() / "old-home");
         fs::create_directories(c);
         WriteHostFile(c / "EVENTS.EVT", "new home");
         WriteHostFile(c / "events.evt", "its twin");
       },
       {"EVENTS.EVT"},
       "error 5"},
  };
  for (const Case& k : cases) {
    Drive d;
    WriteHostFile(d.c / "EVENTS.EVT", "first");
    fs::create_directory(d.c / "SUB");
    WriteHostFile(d.c / "SUB" / "FILE", "in sub");
    LetTheFoldersSettle();
    ASSERT_EQ(d.Find({"EVENTS.EVT"}), "first") << k.intent;
    ASSERT_EQ(d.Find({"SUB", "FILE"}), "in sub") << k.intent;
    ASSERT_EQ(d.Find({"NEW.EVT"}), "error 2") << k.intent;
    InAnotherProcess([&] { k.change(d.c); });
    EXPECT_EQ(d.Find(k.components), k.outcome) << k.intent;
  }
}

// Lookups in a folder nobody changes read it once; a change makes the next lookup read it again.
TEST(HostDrive, AnUnchangedFolderIsReadOnce) {
  Drive d;
  // Where changes are stamped by this host's clock in fractions of a second.
  constexpr long FineLocal[] = {0xEF53, 0x01021994, 0x58465342, 0x9123683E, 0x794C7630};
  struct statfs about;
  ASSERT_EQ(::statfs(d.c.c_str(), &about), 0);
  if (std::find(std::begin(FineLocal), std::end(FineLocal), long(about.f_type)) == std::end(FineLocal))
    GTEST_SKIP() << "a file system this test does not know: " << std::hex << about.f_type;

  WriteHostFile(d.c / "EVENTS.EVT", "events");
  fs::create_directory(d.c / "SUB");
  LetTheFoldersSettle();
  struct stat st;
  ASSERT_EQ(::stat(d.c.c_str(), &st), 0);
  if (st.st_ctim.tv_nsec == 0) GTEST_SKIP() << "the folder's time of change has no fraction of a second";
  d.Find({"EVENTS.EVT"});
  EXPECT_EQ(d.drive.FolderReads(), 1u);
  for (int i = 0; i < 3; ++i) d.Find({"EVENTS.EVT"});
  d.drive.Place({"NEW.EVT"});
  d.drive.FindEntry({"EVENTS.EVT"});
  d.Find({"SUB", "FILE"});
  d.Find({"SUB", "FILE"});
  EXPECT_EQ(d.drive.FolderReads(), 2u) << "each folder read once";
  WriteHostFile(d.c / "other.evt", "other");
  EXPECT_EQ(d.Find({"EVENTS.EVT"}), "events");
  EXPECT_EQ(d.drive.FolderReads(), 3u) << "the changed folder read again";
}

// What was read of a folder is kept only when its last change lay a whole grain of its file
// system's clock before the reading: a second change within that grain would leave the same time.
TEST(HostDrive, AFolderIsKeptOnlyWhenItsLastChangeIsAGrainOld) {
  struct Case {
    const char* intent;
    timespec changed, readFrom;
    bool settled;
  };
  const Case cases[] = {
      {"changed in the same tick as the reading", {1000, 500'000'000}, {1000, 500'000'000}, false},
      {"changed 10 ms before", {1000, 500'000'000}, {1000, 510'000'000}, false},
      {"changed 20 ms before", {1000, 500'000'000}, {1000, 520'000'000}, true},
      {"changed a second before", {1000, 500'000'000}, {1001, 500'000'000}, true},
      {"whole seconds, one before", {1000, 0}, {1001, 0}, false},
      {"whole seconds, nearly two before", {1000, 0}, {1001, 999'000'000}, false},
      {"whole seconds, two before", {1000, 0}, {1002, 0}, true},
      {"changed after the reading began (a finer clock)", {1001, 1}, {1000, 0}, false},
  };
  for (const Case& k : cases)
    EXPECT_EQ(dos::DirectoryCache::Settled(k.changed, k.readFrom), k.settled) << k.intent;
}

// Setting the attributes a file already has leaves its permissions and its record as they are,
// a record in another tool's longer form too; setting others writes both.
TEST(HostDrive, AttributesAreWrittenOnlyWhenTheyChange) {
  const std::string Longer("0x21\0extra", 10);  // the text, then what another tool keeps after it
  struct Case {
    const char* intent;
    mode_t mode;
    std::string record;  // "" for none
    uint8_t set;
    mode_t modeAfter;
    std::string recordAfter;
  };
  const Case cases[] = {
      {"read-only and archive again, in the longer form", 0444, Longer, 0x21, 0444, Longer},
      {"archive again", 0644, "0x20", 0x20, 0644, "0x20"},
      {"read-only again though made writable by the host", 0644, "0x21", 0x21, 0444, "0x21"},
      {"archive on a file with no record", 0644, "", 0x20, 0644, "0x20"},
      {"no longer read-only", 0444, "0x1", 0x20, 0644, "0x20"},
      {"read-only, hidden and archive", 0644, "0x20", 0x23, 0444, "0x23"},
      {"hidden over the longer form", 0444, Longer, 0x22, 0644, "0x22"},
  };
  for (const Case& k : cases) {
    Drive d;
    fs::path file = d.c / "FILE";
    WriteHostFile(file, "x");
    if (!k.record.empty() &&
        ::setxattr(file.c_str(), "user.DOSATTRIB", k.record.data(), k.record.size(), 0) != 0)
      GTEST_SKIP() << "the folder takes no extended attributes";
    ASSERT_EQ(::chmod(file.c_str(), k.mode), 0);
    EXPECT_EQ(d.drive.SetAttributes(file, k.set), Error::None) << k.intent;
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, k.modeAfter) << k.intent;
    char text[32];
    ssize_t n = ::getxattr(file.c_str(), "user.DOSATTRIB", text, sizeof text);
    EXPECT_EQ(std::string(text, size_t(std::max<ssize_t>(n, 0))), k.recordAfter) << k.intent;
    EXPECT_EQ(d.drive.Attributes(file), k.set) << k.intent;
  }
}

}  // namespace
