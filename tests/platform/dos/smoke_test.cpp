#include <gtest/gtest.h>

#include "dos_fixture.h"
#include "platform/runtime/text_file.h"

namespace {

struct Data {
  rt::TextFileRec f;
};

TEST(DosSmoke, ProgramWritesAndReadsAFile) {
  dos_test::DosMachine d;
  std::string seen;
  auto result = d.RunProgram<Data>([&](dos_test::TestProgram<Data>& p) {
    rt::TextFile f(p, p.data().f);
    f.Assign("c:\\hello.txt");
    f.Rewrite();
    f.WriteLn("first");
    f.Write("second");
    f.Close();
    f.Reset();
    seen = f.ReadLn();
    seen += "|" + f.ReadLn();
    seen += f.Eof() ? "|eof" : "|more";
    f.Close();
  });
  EXPECT_EQ(result.error, 0);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(seen, "first|second|eof");
  EXPECT_EQ(dos_test::ReadHostFile(d.Host("HELLO.TXT")), "first\r\nsecond");
}

}  // namespace
