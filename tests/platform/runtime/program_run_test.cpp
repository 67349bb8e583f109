// A program's life under the run-time: start-up, parameters, the exit chain, and tested and
// untested file operations.
#include <gtest/gtest.h>

#include "platform/bios/disk_bios.h"
#include "platform/dos/dos_fixture.h"
#include "platform/runtime/exit_chain.h"
#include "platform/runtime/params.h"
#include "platform/runtime/text_file.h"

namespace {

using dos_test::DosMachine;
using dos_test::TestProgram;

struct Data {
  rt::TextFileRec a;
  rt::TextFileRec b;
};
using P = TestProgram<Data>;

TEST(ProgramRun, ParametersComeFromTheTail) {
  DosMachine d;
  std::vector<std::string> seen;
  int count = -1;
  d.RunProgram(
      [&](TestProgram<dos_test::NoData>& p) {
        count = rt::ParamCount(p);
        for (int i = 0; i <= 4; ++i) seen.push_back(rt::ParamStr(p, i));
      },
      " -c  foo\tbar ");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"C:\\TEST.EXE", "-c", "foo", "bar", ""}));
}

TEST(ProgramRun, TheHeapRunsFromTheStackToTheEndOfTheBlock) {
  DosMachine d;
  uint32_t org = 0, end = 0, largest = 0, blockEnd = 0, stackEnd = 0;
  d.RunProgram(
      [&](TestProgram<dos_test::NoData>& p) {
        rt::Heap heap = p.heap();
        org = heap.Org().Linear();
        end = heap.End().Linear();
        largest = heap.LargestFree();
        blockEnd = uint32_t(p.memory().At<dos::Psp>({p.psp(), 0}).blockEnd) * 16;
        stackEnd = p.StackTop().Linear();
      },
      "", "TEST.EXE",
      {.codeBytes = 0x100, .stackBytes = 0x400, .heapMinBytes = 0x1000, .heapMaxBytes = 0x8000});
  EXPECT_EQ(org, stackEnd);
  EXPECT_EQ(end, blockEnd);
  EXPECT_EQ(largest, 0x8000u) << "the block was made for the largest heap asked for";
}

TEST(ProgramRun, TheExitChainRunsLastInFirstAndMayGrow) {
  DosMachine d;
  std::string order;
  auto result = d.RunProgram([&](TestProgram<dos_test::NoData>& p) {
    rt::AddExitProc(p, [&](rt::Program&) { order += "A"; });
    rt::AddExitProc(p, [&](rt::Program& q) {
      order += "B";
      rt::AddExitProc(q, [&](rt::Program& r) {
        order += "C";
        rt::SetExitCode(r, 42);
      });
    });
    rt::Halt(p, 3);
  });
  EXPECT_EQ(order, "BCA");
  EXPECT_EQ(result.exitCode, 42) << "a procedure of the chain may change the exit code";
}

TEST(ProgramRun, TheRunTimeGivesBackTheVectorsItTookOver) {
  DosMachine d;
  machine::FarPtr before23 = d.m.Vector(0x23), before24 = d.m.Vector(0x24);
  machine::FarPtr during24;
  d.RunProgram([&](TestProgram<dos_test::NoData>& p) {
    during24 = d.m.Vector(0x24);
    EXPECT_EQ(rt::SavedVector(p, 0x24), before24);
  });
  EXPECT_NE(during24, before24);
  EXPECT_EQ(d.m.Vector(0x23), before23);
  EXPECT_EQ(d.m.Vector(0x24), before24);
}

// Tested operations stop the program at once; untested ones leave the error pending.
TEST(ProgramRun, TestedAndUntestedFailures) {
  struct Case {
    const char* intent;
    std::function<void(P&, std::string&)> body;
    uint8_t exitCode;
    const char* report;  // the screen's first line
    const char* trace;   // what the program got to do
    bool createdB;
  };
  const Case cases[] = {
      {"a tested open of a missing file stops the program",
       [](P& p, std::string& t) {
         rt::TextFile a(p, p.data().a);
         a.Assign("c:\\missing");
         a.Reset();
         t += "after";
       },
       2, "Runtime error 2 (file not found) on c:\\missing", "", false},
      {"an untested failure is pending until IoResult reads it",
       [](P& p, std::string& t) {
         rt::TextFile a(p, p.data().a);
         a.Assign("c:\\missing");
         a.Reset(rt::Untested);
         t += std::to_string(rt::IoResult(p));
         t += "," + std::to_string(rt::IoResult(p));
         rt::TextFile b(p, p.data().b);
         b.Assign("c:\\b.txt");
         b.Rewrite();
         b.Close();
       },
       0, "", "2,0", true},
      {"while an error is pending nothing happens, and the next tested operation stops",
       [](P& p, std::string& t) {
         rt::TextFile a(p, p.data().a);
         a.Assign("c:\\missing");
         a.Reset(rt::Untested);
         t += a.ReadLn(80, rt::Untested) + (a.Eof(rt::Untested) ? "eof" : "more");
         rt::TextFile b(p, p.data().b);
         b.Assign("c:\\b.txt");
         b.Rewrite(rt::Untested);
         t += ",";
         b.Rewrite();
         t += "after";
       },
       2, "Runtime error 2 (file not found) on c:\\missing", "eof,", false},
      {"reading a file that is not open",
       [](P& p, std::string&) {
         rt::TextFile a(p, p.data().a);
         a.Assign("c:\\a.txt");
         a.ReadLn(80);
       },
       103, "Runtime error 103 (file not open) on c:\\a.txt", "", false},
      {"writing a file open for reading",
       [](P& p, std::string&) {
         rt::TextFile a(p, p.data().a);
         a.Assign("c:\\b.txt");
         a.Rewrite();
         a.Close();
         a.Reset();
         a.WriteLn("x");
       },
       105, "Runtime error 105 (file not open for output) on c:\\b.txt", "", true},
      {"a write-protected disk is a critical error, 150",
       [](P& p, std::string&) {
         bios::SetDiskFault(p.machine(), 0x80, bios::disk::WriteProtected);
         rt::TextFile b(p, p.data().b);
         b.Assign("c:\\b.txt");
         b.Rewrite();
       },
       150, "Runtime error 150 (disk is write-protected) on c:\\b.txt", "", false},
  };
  for (const Case& k : cases) {
    DosMachine d;
    std::string trace;
    bool chainRan = false;
    auto result = d.RunProgram<Data>([&](P& p) {
      rt::AddExitProc(p, [&](rt::Program&) { chainRan = true; });
      k.body(p, trace);
    });
    EXPECT_EQ(result.exitCode, k.exitCode) << k.intent;
    EXPECT_EQ(trace, k.trace) << k.intent;
    EXPECT_TRUE(chainRan) << k.intent;
    EXPECT_EQ(std::filesystem::exists(d.Host("B.TXT")), k.createdB) << k.intent;
    EXPECT_EQ(d.Row(0), k.report) << k.intent;
  }
}

TEST(ProgramRun, CtrlCEndsTheProgramThroughTheExitChain) {
  DosMachine d;
  bool chainRan = false;
  d.host.batches.push_back({0x1D, 0x2E, 0xAE, 0x9D});  // Ctrl-C
  auto result = d.RunProgram([&](TestProgram<dos_test::NoData>& p) {
    rt::AddExitProc(p, [&](rt::Program&) { chainRan = true; });
    machine::Registers r;
    r.ah(0x01);
    p.machine().Interrupt(dos::DosInt, r);
  });
  EXPECT_EQ(result.type, dos::ExitType::Normal);
  EXPECT_EQ(result.exitCode, rt::CtrlCExitCode);
  EXPECT_TRUE(chainRan);
}

}  // namespace
