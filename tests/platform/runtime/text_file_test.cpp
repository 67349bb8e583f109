#include "platform/runtime/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/dos_fixture.h"

namespace {

using dos_test::DosMachine;
using dos_test::TestProgram;

struct Data {
  rt::TextFileRec file;
};
using P = TestProgram<Data>;

struct ReadCase {
  const char* intent;
  std::string bytes;
  size_t capacity;
  std::vector<std::string> lines;
};

// Reads every line, testing the end before each one.
std::vector<std::string> ReadAll(DosMachine& d, size_t capacity, uint16_t bufferSize = 0,
                                 bool lfLines = false) {
  std::vector<std::string> lines;
  auto result = d.RunProgram<Data>([&](P& p) {
    rt::TextFile f(p, p.data().file);
    f.Assign("c:\\input.txt");
    if (bufferSize) f.SetBuffer(p.heap().Allocate(bufferSize), bufferSize);
    f.AcceptLfLineEnds(lfLines);
    f.Reset();
    while (!f.Eof()) lines.push_back(f.ReadLn(capacity));
    f.Close();
  });
  EXPECT_EQ(result.exitCode, 0);
  return lines;
}

TEST(TextFile, LinesEndAtCrLf) {
  const std::string longLine(3000, 'a');
  const ReadCase cases[] = {
      {"two lines", "one\r\ntwo\r\n", 80, {"one", "two"}},
      {"a last line without CR LF still reads", "one\r\ntwo", 80, {"one", "two"}},
      {"a lone LF is data", "a\nb\r\n", 80, {"a\nb"}},
      {"a 1Ah byte inside a line is data",
       "a\x1A"
       "b\r\n\x1A"
       "c\r\n",
       80,
       {"a\x1A"
        "b",
        "\x1A"
        "c"}},
      {"a lone CR is data", "a\rb\r\n", 80, {"a\rb"}},
      {"a CR before a CR LF is data", "a\r\r\nb\r\r", 80, {"a\r", "b\r"}},
      {"a CR as the very last byte ends its line", "a\r", 80, {"a"}},
      {"the rest of a long line is skipped", "abcdef\r\nxy\r\n", 3, {"abc", "xy"}},
      {"an empty file has no lines", "", 80, {}},
      {"empty lines are lines", "\r\n\r\n", 80, {"", ""}},
      {"a 1Ah alone at the end is the end mark", "a\r\n\x1A", 80, {"a"}},
      {"two 1Ah bytes at the end are the end mark", "a\r\n\x1A\x1A", 80, {"a"}},
      {"1Ah bytes right behind the last line's text are the end mark", "a\r\nb\x1A\x1A", 80, {"a", "b"}},
      {"1Ah bytes alone are an empty file", "\x1A\x1A\x1A", 80, {}},
      {"a CR before the end mark ends its line", "a\r\x1A", 80, {"a"}},
      {"a 1Ah before a line end is data", "a\x1A\r\n\x1A\r\n", 80, {"a\x1A", "\x1A"}},
      {"1Ah bytes that text follows are data",
       "a\r\n\x1A\x1A"
       "b",
       80,
       {"a",
        "\x1A\x1A"
        "b"}},
      {"1Ah bytes between a CR and an LF are data", "a\r\x1A\n\r\n", 80, {"a\r\x1A\n"}},
      {"a line longer than the buffer", longLine + "\r\nz\r\n", 4000, {longLine, "z"}},
      {"a CR LF split across two buffer loads",
       std::string(1023, 'b') + "\r\nz",
       2000,
       {std::string(1023, 'b'), "z"}},
      {"1Ah bytes at a buffer's end that text follows in the next load",
       std::string(1022, 'b') + "\x1A\x1A"
                                "c",
       2000,
       {std::string(1022, 'b') + "\x1A\x1A"
                                 "c"}},
      {"an end mark that begins at a buffer's end",
       std::string(1022, 'b') + std::string(5, '\x1A'),
       2000,
       {std::string(1022, 'b')}},
      {"more 1Ah bytes than the buffer holds, then the end", "a\r\n" + std::string(3000, '\x1A'), 80, {"a"}},
      {"more 1Ah bytes than the buffer holds, then text",
       "a\r\n" + std::string(3000, '\x1A') + "b",
       4000,
       {"a", std::string(3000, '\x1A') + "b"}},
      {"a CR at a buffer's end, then more 1Ah bytes than it holds and an LF",
       std::string(1023, 'b') + "\r" + std::string(2000, '\x1A') + "\n",
       4000,
       {std::string(1023, 'b') + "\r" + std::string(2000, '\x1A') + "\n"}},
      {"a CR at a buffer's end, then more 1Ah bytes than it holds and the end",
       std::string(1023, 'b') + "\r" + std::string(2000, '\x1A'),
       4000,
       {std::string(1023, 'b')}},
  };
  for (const ReadCase& c : cases) {
    DosMachine d;
    dos_test::WriteHostFile(d.Host("INPUT.TXT"), c.bytes);
    EXPECT_EQ(ReadAll(d, c.capacity), c.lines) << c.intent;
  }
}

// A line whose CR LF is in the buffer is found 16 bytes at a time over its first bytes, and by
// a search of the rest beyond them: every length across those steps, each cut to a capacity.
TEST(TextFile, LinesOfEveryLengthReadWholeOrCut) {
  std::string bytes;
  std::vector<std::string> whole, cut;
  for (size_t n = 0; n <= 130; ++n) {
    std::string line;
    for (size_t i = 0; i < n; ++i) line += char('a' + i % 26);
    bytes += line + "\r\n";
    whole.push_back(line);
    cut.push_back(line.substr(0, 17));
  }
  // A CR that is data, at every place of a line's first bytes.
  for (size_t at = 0; at < 40; ++at) {
    std::string line = std::string(at, 'x') + "\r" + std::string(40 - at, 'y');
    bytes += line + "\r\n";
    whole.push_back(line);
    cut.push_back(line.substr(0, 17));
  }
  for (uint16_t bufferSize : {uint16_t(0), uint16_t(100), uint16_t(4096)}) {
    DosMachine d;
    dos_test::WriteHostFile(d.Host("INPUT.TXT"), bytes);
    EXPECT_EQ(ReadAll(d, 200, bufferSize), whole) << "buffer " << bufferSize;
    EXPECT_EQ(ReadAll(d, 17, bufferSize), cut) << "buffer " << bufferSize;
  }
}

// Files whose lines fall at every place against a buffer's end and against the moves of a
// line's copy: every length up to 130, a CR that is data, an LF alone, end marks inside and at
// the end, a last line without its CR LF.
std::vector<std::pair<std::string, std::string>> LineShapes() {
  std::string lengths;
  for (size_t n = 0; n <= 130; ++n) {
    for (size_t i = 0; i < n; ++i) lengths += char('a' + i % 26);
    lengths += "\r\n";
  }
  std::string dataCrs, dataCrsInSecondLines;
  for (size_t at = 0; at < 40; ++at) {
    std::string line = std::string(at, 'x') + "\r" + std::string(40 - at, 'y') + "\r\n";
    dataCrs += line;
    dataCrsInSecondLines += "03/15/1993\r\n" + line;
  }
  std::vector<std::pair<std::string, std::string>> shapes = {
      {"lines of every length", lengths},
      {"lines of every length, an odd count", lengths + "odd\r\n"},
      {"CRs that are data", dataCrs},
      {"CRs that are data in every second line", dataCrsInSecondLines},
      {"an LF alone in a line", "03/15/1993\r\nMon a\nb\r\n" + lengths},
      {"end marks inside the file", lengths + "\x1a\r\n\x1a\x1a" + lengths},
      {"end marks after the last line", lengths + "\x1a\x1a\x1a"},
      {"more end marks after the last line than a run of line ends holds",
       lengths + std::string(100, '\x1a')},
      {"a last line without its CR LF", lengths + "last"},
      {"a CR at the very end", lengths + "last\r"},
  };
  // The end marks after the last line at every place against a run of 64 bytes.
  for (size_t n = 0; n < 64; ++n) {
    shapes.push_back({"end marks after a last line of " + std::to_string(n) + " characters",
                      lengths + std::string(n, 'z') + "\r\n" + std::string(70, '\x1a')});
  }
  return shapes;
}

// Reads `file` to its end in a program, with `read` called while the end has not come.
template <typename Read>
void ReadThrough(const std::string& file, uint16_t bufferSize, Read read) {
  DosMachine d;
  dos_test::WriteHostFile(d.Host("INPUT.TXT"), file);
  auto result = d.RunProgram<Data>([&](P& p) {
    rt::TextFile f(p, p.data().file);
    f.Assign("c:\\input.txt");
    if (bufferSize) f.SetBuffer(p.heap().Allocate(bufferSize), bufferSize);
    f.Reset();
    while (!f.Eof()) read(f);
    f.Close();
  });
  EXPECT_EQ(result.exitCode, 0);
}

// Two lines read at once come out as two ReadLn give them, cut to each text's capacity, with the
// same line end told; where they cannot be read at once, nothing is read.
TEST(TextFile, TwoLinesAtOnceReadAsTwoReadLnDo) {
  struct Pair {
    std::string first, second;
    rt::LineEnd end;
    bool operator==(const Pair&) const = default;
  };
  for (const auto& [intent, file] : LineShapes()) {
    for (uint16_t bufferSize : {uint16_t(0), uint16_t(100), uint16_t(4096)}) {
      SCOPED_TRACE(::testing::Message() << intent << ", buffer " << bufferSize);
      std::vector<Pair> oneByOne, atOnce;
      rt::Str<10> first;
      rt::Str<80> second;
      ReadThrough(file, bufferSize, [&](rt::TextFile& f) {
        f.ReadLn(first);
        f.ReadLn(second);
        oneByOne.push_back({first.str(), second.str(), f.LastLineEnd()});
      });
      ReadThrough(file, bufferSize, [&](rt::TextFile& f) {
        if (!f.ReadTwoLinesHere(first, second)) {
          f.ReadLn(first);
          f.ReadLn(second);
        }
        atOnce.push_back({first.str(), second.str(), f.LastLineEnd()});
      });
      EXPECT_EQ(atOnce, oneByOne);
    }
  }
}

// Lines passed over in groups are whole lines that reading would have given one by one, never
// the file's last: what is read after them is the very next line, and the last line is read.
TEST(TextFile, GroupsPassedOverAreWholeLinesBeforeTheLast) {
  for (const auto& [intent, file] : LineShapes()) {
    for (uint16_t bufferSize : {uint16_t(0), uint16_t(100), uint16_t(4096)}) {
      std::vector<std::string> every;
      ReadThrough(file, bufferSize, [&](rt::TextFile& f) { every.push_back(f.ReadLn()); });
      for (int lines : {1, 2, 3}) {
        SCOPED_TRACE(::testing::Message() << intent << ", buffer " << bufferSize << ", groups of " << lines);
        size_t next = 0;  // the index in `every` of the next line to come
        bool lastWasRead = false;
        ReadThrough(file, bufferSize, [&](rt::TextFile& f) {
          if (uint32_t groups = f.PassOverGroupsBeforeTheLast(lines)) {
            next += size_t(groups) * size_t(lines);
            lastWasRead = false;
            return;
          }
          std::string line = f.ReadLn();
          ASSERT_LT(next, every.size());
          EXPECT_EQ(line, every[next]) << "line " << next;
          ++next;
          lastWasRead = true;
        });
        EXPECT_EQ(next, every.size());
        EXPECT_TRUE(lastWasRead);
      }
    }
  }
}

// A view kept from one use of the record to the next finds its buffer again when the record's
// buffer has changed: the record's own, a heap buffer, the record's own again after Assign.
TEST(TextFile, AViewKeptAcrossABufferChangeReadsTheNewBuffer) {
  DosMachine d;
  dos_test::WriteHostFile(d.Host("ONE.TXT"), "first\r\nfile\r\n");
  dos_test::WriteHostFile(d.Host("TWO.TXT"), "second\r\n");
  dos_test::WriteHostFile(d.Host("THREE.TXT"), "third\r\n");
  std::vector<std::string> lines;
  d.RunProgram<Data>([&](P& p) {
    rt::TextFile f(p, p.data().file);
    auto readAll = [&] {
      f.Reset();
      while (!f.Eof()) lines.push_back(f.ReadLn());
      f.Close();
    };
    f.Assign("one.txt");
    readAll();
    f.Assign("two.txt");
    f.SetBuffer(p.heap().Allocate(512), 512);
    readAll();
    f.Assign("three.txt");
    readAll();
  });
  const std::vector<std::string> expected = {"first", "file", "second", "third"};
  EXPECT_EQ(lines, expected);
}

// An error left pending by another file's untested operation stops a kept view's reading at
// once: empty lines and the end, until the error is read.
TEST(TextFile, AViewKeptForAPassSeesAnErrorPendingSinceItWasMade) {
  DosMachine d;
  dos_test::WriteHostFile(d.Host("INPUT.TXT"), "one\r\ntwo\r\nthree\r\n");
  std::vector<std::string> lines;
  bool endWhilePending = false;
  uint16_t pending = 0;
  struct TwoFiles {
    rt::TextFileRec file;
    rt::TextFileRec other;
  };
  d.RunProgram<TwoFiles>([&](dos_test::TestProgram<TwoFiles>& p) {
    rt::TextFile f(p, p.data().file);
    f.Assign("input.txt");
    f.Reset();
    lines.push_back(f.ReadLn());
    rt::TextFile other(p, p.data().other);
    other.Assign("missing.txt");
    other.Reset(rt::Untested);
    endWhilePending = f.Eof(rt::Untested);
    lines.push_back(f.ReadLn(80, rt::Untested));
    pending = rt::IoResult(p);
    while (!f.Eof()) lines.push_back(f.ReadLn());
    f.Close();
  });
  EXPECT_TRUE(endWhilePending);
  EXPECT_EQ(pending, rt::io::FileNotFound);
  const std::vector<std::string> expected = {"one", "", "two", "three"};
  EXPECT_EQ(lines, expected);
}

TEST(TextFile, LinesEndAtLfAloneWhenAccepted) {
  const ReadCase cases[] = {
      {"LF line ends", "one\ntwo\n", 80, {"one", "two"}},
      {"CR LF still ends a line", "one\r\ntwo\nthree", 80, {"one", "two", "three"}},
      {"a lone CR is data", "a\rb\n", 80, {"a\rb"}},
      {"a 1Ah alone after an LF is the end mark", "a\n\x1A", 80, {"a"}},
      {"and so are more of them", "a\n\x1A\x1A", 80, {"a"}},
      {"a 1Ah before an LF is data", "a\x1A\nb\n", 80, {"a\x1A", "b"}},
      {"the rest of a long line is skipped up to its LF", "abcdef\nxy\n", 3, {"abc", "xy"}},
      {"an LF split from its line across two buffer loads",
       std::string(1024, 'b') + "\nz",
       2000,
       {std::string(1024, 'b'), "z"}},
  };
  for (const ReadCase& c : cases) {
    DosMachine d;
    dos_test::WriteHostFile(d.Host("INPUT.TXT"), c.bytes);
    EXPECT_EQ(ReadAll(d, c.capacity, 0, true), c.lines) << c.intent;
  }
}

TEST(TextFile, TellsHowEachLineEndedAndReadsLinesOfAnyLength) {
  using rt::LineEnd;
  const std::string longLine(5000, 'a');
  DosMachine d;
  dos_test::WriteHostFile(d.Host("INPUT.TXT"), "a\r\nb\nc\r\n" + longLine + "\r\nd\r");
  std::vector<std::pair<std::string, LineEnd>> lines;
  d.RunProgram<Data>([&](P& p) {
    rt::TextFile f(p, p.data().file);
    f.Assign("input.txt");
    f.AcceptLfLineEnds();
    f.Reset();
    for (int i = 0; i < 2; ++i) {
      std::string line = f.ReadLn();
      lines.emplace_back(line, f.LastLineEnd());
    }
    f.AcceptLfLineEnds(false);
    while (!f.Eof()) {
      std::string line = f.ReadWholeLn();
      lines.emplace_back(line, f.LastLineEnd());
    }
    f.Close();
  });
  const std::vector<std::pair<std::string, LineEnd>> expected = {{"a", LineEnd::CrLf},
                                                                 {"b", LineEnd::Lf},
                                                                 {"c", LineEnd::CrLf},
                                                                 {longLine, LineEnd::CrLf},
                                                                 {"d", LineEnd::None}};
  EXPECT_EQ(lines, expected) << "a CR that is the file's last byte ends its line, but no line end was there";
}

// A name of more than 79 characters was cut to its first 79, the name of another file: here
// `C:\<37 times .\>AB`, of 79 characters, and the same with a C after it.
TEST(TextFile, ANameTooLongToHoldNamesNoFile) {
  std::string steps;
  for (int i = 0; i < 37; ++i) steps += ".\\";
  const std::string fits = "C:\\" + steps + "AB";
  const std::string tooLong = fits + "C";
  ASSERT_EQ(fits.size(), 79u);
  struct Case {
    const char* intent;
    std::function<void(rt::TextFile&)> use;
  };
  const Case cases[] = {
      {"reset", [](rt::TextFile& f) { f.Reset(rt::Untested); }},
      {"rewrite", [](rt::TextFile& f) { f.Rewrite(rt::Untested); }},
      {"append", [](rt::TextFile& f) { f.Append(rt::Untested); }},
      {"erase", [](rt::TextFile& f) { f.Erase(rt::Untested); }},
      {"rename", [](rt::TextFile& f) { f.Rename("OTHER", rt::Untested); }},
  };
  for (const Case& c : cases) {
    DosMachine d;
    dos_test::WriteHostFile(d.Host("AB"), "kept");
    uint16_t code = 0;
    d.RunProgram<Data>([&](P& p) {
      rt::TextFile f(p, p.data().file);
      f.Assign(tooLong);
      c.use(f);
      code = rt::IoResult(p);
    });
    EXPECT_EQ(code, rt::io::PathNotFound) << c.intent;
    EXPECT_EQ(dos_test::ReadHostFile(d.Host("AB")), "kept") << c.intent;
    EXPECT_FALSE(std::filesystem::exists(d.Host("OTHER"))) << c.intent;
  }
  DosMachine d;
  dos_test::WriteHostFile(d.Host("AB"), "kept");
  uint16_t attributes = 0, tooLongAttributes = 0, renamedTo = 0;
  std::string read;
  d.RunProgram<Data>([&](P& p) {
    tooLongAttributes = rt::GetFileAttributes(p, tooLong, attributes);
    rt::TextFile f(p, p.data().file);
    f.Assign(fits);
    f.Reset();
    read = f.ReadLn();
    f.Close();
    f.Rename(tooLong, rt::Untested);
    renamedTo = rt::IoResult(p);
  });
  EXPECT_EQ(tooLongAttributes, rt::io::PathNotFound);
  EXPECT_EQ(read, "kept") << "79 characters are used as they stand";
  EXPECT_EQ(renamedTo, rt::io::PathNotFound) << "nor is a new name cut";
  EXPECT_TRUE(std::filesystem::exists(d.Host("AB")));
}

TEST(TextFile, AReportKeepsTheEndOfANameTooLongToHold) {
  const std::string name = "C:\\" + std::string(60, 'D') + "\\" + std::string(30, 'E') + ".$$$";
  char held[rt::NameBytes];
  rt::HoldName(held, name);
  EXPECT_EQ(std::string(held), "..." + name.substr(name.size() - 76));
  rt::HoldName(held, "C:\\COMEVENT");
  EXPECT_EQ(std::string(held), "C:\\COMEVENT");
}

// What is appended must be read as lines of their own: a final end mark goes, and an unfinished
// last line is ended, as the reader tells lines.
TEST(TextFile, AppendingStartsALineOfItsOwn) {
  struct Case {
    const char* intent;
    std::string before;
    bool lfLines;
    std::string after;
  };
  const Case cases[] = {
      {"an empty file", "", false, "new\r\n"},
      {"a last line ended", "a\r\n", false, "a\r\nnew\r\n"},
      {"a last line without its line end", "a", false, "a\r\nnew\r\n"},
      {"a last line ended by a CR alone", "a\r", false, "a\r\nnew\r\n"},
      {"the end mark", "a\r\n\x1A", false, "a\r\nnew\r\n"},
      {"the end mark alone", "\x1A", false, "new\r\n"},
      {"an end mark of two 1Ah bytes", "a\r\n\x1A\x1A", false, "a\r\nnew\r\n"},
      {"an end mark longer than a step back reads", "a\r\n" + std::string(300, '\x1A'), false,
       "a\r\nnew\r\n"},
      {"an end mark right behind the last line's text", "a\x1A", false, "a\r\nnew\r\n"},
      {"an end mark behind a CR", "a\r\x1A\x1A", false, "a\r\nnew\r\n"},
      {"a 1Ah before the last line end is data", "a\x1A\r\n", false, "a\x1A\r\nnew\r\n"},
      {"1Ah bytes that text follows are data",
       "a\x1A"
       "b",
       false,
       "a\x1A"
       "b\r\nnew\r\n"},
      {"an LF alone ends no line", "a\n", false, "a\n\r\nnew\r\n"},
      {"... unless LF line ends are accepted", "a\n", true, "a\nnew\r\n"},
      {"an end mark after an LF alone", "a\n\x1A", true, "a\nnew\r\n"},
      {"an end mark after an LF alone, where LF ends no line", "a\n\x1A", false, "a\n\r\nnew\r\n"},
  };
  for (const Case& c : cases) {
    DosMachine d;
    dos_test::WriteHostFile(d.Host("INPUT.TXT"), c.before);
    std::vector<std::string> linesBefore = ReadAll(d, 80, 0, c.lfLines);
    std::filesystem::rename(d.Host("INPUT.TXT"), d.Host("OUT.TXT"));
    linesBefore.push_back("new");
    d.RunProgram<Data>([&](P& p) {
      rt::TextFile f(p, p.data().file);
      f.Assign("out.txt");
      f.AcceptLfLineEnds(c.lfLines);
      f.Append();
      f.EndLastLine();
      f.WriteLn("new");
      f.Close();
    });
    EXPECT_EQ(dos_test::ReadHostFile(d.Host("OUT.TXT")), c.after) << c.intent;
    std::filesystem::rename(d.Host("OUT.TXT"), d.Host("INPUT.TXT"));
    EXPECT_EQ(ReadAll(d, 80, 0, c.lfLines), linesBefore) << c.intent << ": the old lines and the new one";
  }
}

// A full disk: WriteWhole leaves nothing of what did not fit, and what fits goes out at once.
TEST(TextFile, AWholeWriteIsAllOrNothing) {
  DosMachine d([](dos::Settings& s) { s.driveBytes = 20; });
  dos_test::WriteHostFile(d.Host("OUT.TXT"), "a\r\n");
  uint16_t full = 0;
  std::string beforeClose;
  d.RunProgram<Data>([&](P& p) {
    rt::TextFile f(p, p.data().file);
    f.Assign("out.txt");
    f.Append();
    f.Write("b");
    f.WriteWhole("0123456789abcdefghij", rt::Untested);
    full = rt::IoResult(p);
    f.WriteWhole("cd\r\n");
    beforeClose = dos_test::ReadHostFile(d.Host("OUT.TXT"));
    f.Close();
  });
  EXPECT_EQ(full, rt::io::DiskWriteError);
  EXPECT_EQ(beforeClose, "a\r\nbcd\r\n") << "the buffered b first, the too long write not at all";
}

TEST(TextFile, ABufferFromTheHeapReadsTheSame) {
  DosMachine d;
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; i < 2000; ++i) {
    expected.push_back("line " + std::to_string(i));
    bytes += expected.back() + "\r\n";
  }
  dos_test::WriteHostFile(d.Host("INPUT.TXT"), bytes);
  EXPECT_EQ(ReadAll(d, 80, 16384), expected);
}

TEST(TextFile, WritesAppendsAndRewrites) {
  DosMachine d;
  std::string afterAppend;
  d.RunProgram<Data>([&](P& p) {
    rt::TextFile f(p, p.data().file);
    f.Assign("out.txt");
    f.Rewrite();
    f.WriteLn("first");
    f.Write("sec");
    f.Write("ond");
    f.Close();
    f.Append();
    f.WriteLn();
    f.WriteLn(std::string(1500, 'x'));
    f.Close();
    afterAppend = dos_test::ReadHostFile(d.Host("OUT.TXT"));
    f.Rewrite();
    f.Close();
  });
  EXPECT_EQ(afterAppend, "first\r\nsecond\r\n" + std::string(1500, 'x') + "\r\n");
  EXPECT_EQ(dos_test::ReadHostFile(d.Host("OUT.TXT")), "") << "a rewrite empties the file";
}

TEST(TextFile, DeviceOutputGoesOutAtEveryWrite) {
  struct Printer : machine::PrinterPort {
    bool Ready() const override { return true; }
    bool Write(uint8_t b) override {
      printed += char(b);
      return true;
    }
    std::string printed;
  } printer;
  DosMachine d;
  d.m.SetPrinter(&printer);
  std::string beforeClose;
  d.RunProgram<Data>([&](P& p) {
    rt::TextFile f(p, p.data().file);
    f.Assign("LPT1");
    f.Rewrite();
    f.WriteLn("page");
    f.Write("\f");
    beforeClose = printer.printed;
    f.Close();
  });
  EXPECT_EQ(beforeClose, "page\r\n\f");
}

}  // namespace
