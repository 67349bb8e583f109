// Two copies of MORVEL on one event file: the resident copy pops up over a MORVEL started at
// the prompt, whose editor has the file's events loaded. What the pop-up adds must survive the
// editor's save, and the read-only mark the pop-up's visit leaves must not stop it.
#include <gtest/gtest.h>

#include "resident_pc.h"

namespace resident_test {
namespace {

const std::vector<uint8_t> AltE = {0x38, 0x12, 0x92, 0xB8};
const std::vector<uint8_t> AltI = {0x38, 0x17, 0x97, 0xB8};
const std::vector<uint8_t> F2Key = {0x3C, 0xBC};
constexpr const char* EditorLegend = "ALT-I increment year";

TEST(TwoCopiesOnOneFile, APopUpsAddOverTheEditorSurvivesTheEditorsSave) {
  ResidentPc pc;
  pc.WriteFile("COMEVENT", OneEventFile());
  ASSERT_EQ(pc.Exec("MORVEL.EXE", "-c").type, dos::ExitType::Resident);
  bool popUp = false, editorBack = false;
  auto inEditor = [&] { return pc.Text().find(EditorLegend) != std::string::npos; };
  pc.host.Keys(AltE).Hotkey().Then([&](Machine&) { popUp = pc.ShowsMorvel() && !inEditor(); });
  pc.host.Keys(F2Key).Type("03/20/1993\rlunch\r\r").Keys(EscKey);
  pc.host.Then([&](Machine&) { editorBack = inEditor(); }).Keys(AltI).Keys(EscKey).Keys(EscKey);
  dos::ExecResult run = pc.Exec("MORVEL.EXE");
  EXPECT_TRUE(popUp);
  EXPECT_TRUE(editorBack) << "the pop-up left, and the editor came back\n" << pc.Text();
  EXPECT_EQ(run.type, dos::ExitType::Normal);
  EXPECT_EQ(run.exitCode, 0) << pc.Text();
  EXPECT_EQ(pc.ReadFile("COMEVENT"), "14 \r\n03/20/1993\r\nSat lunch\r\n03/15/1994\r\nTue Dentist\r\n")
      << "the pop-up's event and the editor's change of year";
}

}  // namespace
}  // namespace resident_test
