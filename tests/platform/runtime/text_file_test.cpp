#include "platform/runtime/text_file.h"

#include <gtest/gtest.h>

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
std::vector<std::string> ReadAll(DosMachine& d, size_t capacity, uint16_t bufferSize = 0) {
  std::vector<std::string> lines;
  auto result = d.RunProgram<Data>([&](P& p) {
    rt::TextFile f(p, p.data().file);
    f.Assign("c:\\input.txt");
    if (bufferSize) f.SetBuffer(p.heap().Allocate(bufferSize), bufferSize);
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
      {"a 1Ah byte inside a line is data", "a\x1A" "b\r\n\x1A" "c\r\n", 80, {"a\x1A" "b", "\x1A" "c"}},
      {"a lone CR is data", "a\rb\r\n", 80, {"a\rb"}},
      {"a CR as the very last byte ends its line", "a\r", 80, {"a"}},
      {"the rest of a long line is skipped", "abcdef\r\nxy\r\n", 3, {"abc", "xy"}},
      {"an empty file has no lines", "", 80, {}},
      {"empty lines are lines", "\r\n\r\n", 80, {"", ""}},
      {"a 1Ah alone at the end is the end mark", "a\r\n\x1A", 80, {"a"}},
      {"two 1Ah bytes at the end are a line", "a\r\n\x1A\x1A", 80, {"a", "\x1A\x1A"}},
      {"a line longer than the buffer", longLine + "\r\nz\r\n", 4000, {longLine, "z"}},
      {"a CR LF split across two buffer loads", std::string(1023, 'b') + "\r\nz", 2000,
       {std::string(1023, 'b'), "z"}},
  };
  for (const ReadCase& c : cases) {
    DosMachine d;
    dos_test::WriteHostFile(d.Host("INPUT.TXT"), c.bytes);
    EXPECT_EQ(ReadAll(d, c.capacity), c.lines) << c.intent;
  }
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
