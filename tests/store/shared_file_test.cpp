// The event file where Linux users keep it: behind a link (dotfile managers keep files as links
// into a folder of their own), beside a file whose name differs only in case, and used by two
// copies of MORVEL at once (a pop-up over this copy, a second terminal).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "store/event_file.h"
#include "store/event_table.h"
#include "store/store_dos_fixture.h"
#include "support/morvel_run.h"

namespace morvel::testing {
namespace {

namespace fs = std::filesystem;
using testing_support::MorvelRun;

const std::string AddDentist = "F2 \"03/16\" ENTER \"Dentist\" ENTER ENTER ";
const std::string TwoRecords = EventFileBytes("14 ", {{"03/18/1993", "Thu b"}, {"03/17/1993", "Wed a"}});

// What each command that rewrites the file leaves behind a link: the link stays a link and the
// file it points to holds the result, wherever it lies.
TEST(SharedEventFile, ARewriteThroughALinkReplacesItsTargetAndKeepsTheLink) {
  struct Command {
    const char* intent;
    std::string keys;
    std::string after;
  };
  const std::vector<Command> commands = {
      {"an add", AddDentist + "ESC",
       EventFileBytes("14 ",
                      {{"03/16/1993", "Tue Dentist"}, {"03/17/1993", "Wed a"}, {"03/18/1993", "Thu b"}})},
      {"an edit", "ALT-E ALT-I ESC ESC",
       EventFileBytes("14 ", {{"03/17/1993", "Wed a"}, {"03/18/1994", "Fri b"}})},
      {"a new days notice", "F6 \"5\" \"21\" ENTER ESC",
       EventFileBytes("21 ", {{"03/18/1993", "Thu b"}, {"03/17/1993", "Wed a"}})},
      {"a flush before a date", "F6 \"1\" \"3/18/93\" ENTER \"n\" ENTER ESC",
       EventFileBytes("14 ", {{"03/18/1993", "Thu b"}})},
  };
  dos_test::TempFolder dotfiles;
  for (bool outside : {false, true}) {
    for (const Command& c : commands) {
      SCOPED_TRACE(std::string(outside ? "a link out of the drive's folder, " : "a link inside the drive, ") +
                   c.intent);
      MorvelRun run;
      fs::path target = outside ? dotfiles.path() / "COMEVENT" : run.Host("SUB/REAL.EVT");
      fs::create_directories(target.parent_path());
      dos_test::WriteHostFile(target, TwoRecords);
      fs::create_symlink(outside ? target : fs::path("SUB/REAL.EVT"), run.Host("COMEVENT"));
      EXPECT_EQ(run.Run("", c.keys), 0) << run.Last().Text();
      EXPECT_TRUE(fs::is_symlink(run.Host("COMEVENT"))) << "the link stays a link";
      EXPECT_EQ(dos_test::ReadHostFile(target), c.after);
      EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1)
          << "nothing is left beside the target";
      // The next visit finds the events, and no set-up runs.
      EXPECT_EQ(run.Run("", "SNAP ESC"), 0);
      EXPECT_FALSE(run.snaps.back().Contains("how many days notice")) << run.snaps.back().Text();
      EXPECT_EQ(dos_test::ReadHostFile(target), c.after);
    }
  }
}

// Two host files that differ only in case: DOS cannot tell which one is meant, so MORVEL is
// refused the name, stops with a clear report, and both files stay as they are; the host names
// them.
TEST(SharedEventFile, FilesThatDifferOnlyInCaseAreBothKept) {
  MorvelRun run;
  std::vector<FileRecord> many = NumberedRecords(200);
  run.WriteFile("COMEVENT", EventFileBytes("14 ", many));
  run.WriteFile("comevent", EventFileBytes("14 ", {{"03/16/1993", "Tue one"}}));
  EXPECT_EQ(run.Run("", "\"14\" ENTER ENTER ENTER " + AddDentist + "ESC"), 5) << "run-time error 5";
  EXPECT_TRUE(run.Last().Contains("Runtime error 5 (file access denied)")) << run.Last().Text();
  EXPECT_EQ(run.ReadFile("COMEVENT"), EventFileBytes("14 ", many));
  EXPECT_EQ(run.ReadFile("comevent"), EventFileBytes("14 ", {{"03/16/1993", "Tue one"}}));
  ASSERT_FALSE(run.notices.empty());
  EXPECT_NE(run.notices[0].find("\"COMEVENT\", \"comevent\""), std::string::npos) << run.notices[0];
}

// A read-only store (a Nix store, a read-only mount) behind the link: MORVEL lists the events,
// stops with a report when it would write, changes nothing, and the host says which file it
// could not change.
TEST(SharedEventFile, ALinkIntoAReadOnlyStoreChangesNothingAndSaysSo) {
  dos_test::TempFolder store;
  if (std::system(("mount -t tmpfs -o size=64k tmpfs " + store.path().string() + " 2>/dev/null").c_str()) !=
      0) {
    GTEST_SKIP() << "cannot mount a file system here (needs root)";
  }
  dos_test::WriteHostFile(store.path() / "COMEVENT", TwoRecords);
  bool readOnly = std::system(("mount -o remount,ro " + store.path().string()).c_str()) == 0;
  MorvelRun run;
  fs::create_symlink(store.path() / "COMEVENT", run.Host("COMEVENT"));
  int status = readOnly ? run.Run("", "SNAP " + AddDentist + "ESC") : -1;
  std::string after = dos_test::ReadHostFile(store.path() / "COMEVENT");
  std::system(("umount " + store.path().string()).c_str());
  ASSERT_TRUE(readOnly) << "could not make the mount read-only";
  EXPECT_TRUE(run.snaps[0].Contains("03/17/1993 Wed a")) << run.snaps[0].Text();
  EXPECT_EQ(status, 5) << "run-time error 5\n" << run.Last().Text();
  EXPECT_EQ(after, TwoRecords);
  EXPECT_TRUE(fs::is_symlink(run.Host("COMEVENT")));
  bool told = false;
  for (const std::string& notice : run.notices)
    told = told || notice.find("read-only file system") != std::string::npos;
  EXPECT_TRUE(told) << (run.notices.empty() ? std::string("no notice") : run.notices[0]);
}

class TwoCopies : public ::testing::Test, public StoreOnDos {};

// Another copy's visit ended while this one went on, and set the file read-only: the add and
// the save lift the mark, which is MORVEL's own, and the typed event is kept.
TEST_F(TwoCopies, TheOtherCopysReadOnlyMarkIsLifted) {
  WriteFile(TwoRecords);
  auto result = RunMorvel([&](Morvel& m) {
    rt::SetFileAttributes(m, m.store().EventFile, ReadOnly);
    m.store().DateBuffer = "03/16/1993";
    AppendToEventFile(m, "Tue Dentist");
    SortEventFile(m);
    rt::SetFileAttributes(m, m.store().EventFile, ReadOnly);
    SaveTable(m);
    OpenEventFile(m, rt::Tested);  // a tested operation: anything pending would stop the program
  });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(ReadFile(),
            EventFileBytes(
                "14 ", {{"03/16/1993", "Tue Dentist"}, {"03/17/1993", "Wed a"}, {"03/18/1993", "Thu b"}}));
}

// This copy has the table loaded (its editor is open, or it is between a load and its save)
// while the other copy changes the file; then this copy saves. Whatever the other added stays;
// what it removed stays removed unless this copy changed it; this copy's own changes are saved.
TEST_F(TwoCopies, ASaveKeepsWhatTheOtherCopyChangedSinceTheLoad) {
  const FileRecord a{"03/17/1993", "Wed a"}, b{"03/18/1993", "Thu b"}, c{"03/19/1993", "Fri c"};
  const FileRecord added{"03/16/1993", "Tue added by the other copy"};
  struct Case {
    const char* intent;
    std::vector<FileRecord> before;
    std::vector<FileRecord> otherCopyLeft;  // the file after the other copy's save
    std::function<void(Morvel&)> ownChange;
    std::vector<FileRecord> after;
  };
  auto deleteSlot = [](int slot) { return [slot](Morvel& m) { m.store().Slot(slot).date.Clear(); }; };
  auto noChange = [](Morvel&) {};
  const std::vector<Case> cases = {
      {"an add of the other copy", {a, b}, {added, a, b}, noChange, {a, b, added}},
      {"an add of the other copy, and a delete of this one",
       {a, b},
       {added, a, b},
       deleteSlot(1),
       {b, added}},
      {"a delete of the other copy", {a, b, c}, {a, c}, noChange, {a, c}},
      {"the other copy edited a record this one deleted: the edit stays",
       {a, b},
       {a, {"03/18/1993", "Thu b!"}},
       deleteSlot(2),
       {a, {"03/18/1993", "Thu b!"}}},
      {"nothing changed by the other copy", {a, b}, {a, b}, deleteSlot(1), {b}},
      {"a record twice, one of them deleted by the other copy", {a, a, b}, {a, b}, noChange, {a, b}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.intent);
    WriteFile(EventFileBytes("14 ", k.before));
    auto result = RunMorvel([&](Morvel& m) {
      LoadTable(m);
      WriteFile(EventFileBytes("14 ", k.otherCopyLeft));
      k.ownChange(m);
      SaveTable(m);
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(ReadFile(), EventFileBytes("14 ", k.after));
    Boot();
  }
}

// A protected file: the editor's table holds plain texts and is scrambled again before the
// save, which compares it with the file as stored.
TEST_F(TwoCopies, AProtectedFilesEditKeepsTheOtherCopysAdd) {
  const std::string header = "14 " + std::string("\xC2\xC4\xC6");  // password abc
  auto scrambled = [](std::string text) {
    for (size_t i = 4; i < text.size(); ++i) text[i] = char(uint8_t(text[i]) * 2);
    return text;
  };
  const FileRecord a{"03/17/1993", scrambled("Wed a")}, b{"03/18/1993", scrambled("Thu b")};
  const FileRecord added{"03/16/1993", scrambled("Tue added")};
  WriteFile(EventFileBytes(header, {a, b}));
  RunMorvel([&](Morvel& m) {
    m.store().FileProtected = 1;
    m.store().EventPassword = "abc";
    LoadTable(m);
    WriteFile(EventFileBytes(header, {added, a, b}));
    m.store().Slot(1).date.Clear();
    ScrambleTable(m);
    SaveTable(m);
  });
  EXPECT_EQ(ReadFile(), EventFileBytes(header, {b, added}));
}

}  // namespace
}  // namespace morvel::testing
