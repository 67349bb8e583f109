#include <gtest/gtest.h>
#include "resident_pc.h"
#include "test_programs.h"
#include "resident/kernel.h"
namespace resident_test {
TEST(ZzDebug, Install) {
  ResidentPc pc;
  pc.WriteFile("COMEVENT", OneEventFile());
  WaiterLog log;
  pc.Install("WAITER.EXE", Waiter(log));
  try {
    dos::ExecResult installed = pc.Exec("MORVEL.EXE", "-c");
    printf("type %d code %d err %d\n", int(installed.type), installed.exitCode, installed.error);
    pc.host.Hotkey().Then([&](Machine&){ printf("in popup?\n%s\n", pc.Text().c_str()); }).Keys(EscKey).Keys(AKey);
    dos::ExecResult r = pc.Exec("WAITER.EXE");
    printf("waiter type %d code %d err %d\n", int(r.type), r.exitCode, r.error);
  } catch (const machine::MachineStop& s) { printf("stop %d\n", s.exitStatus); }
  catch (const dos::ProgramEnd& e) { printf("end psp %x code %d type %d\n", e.psp, e.code, int(e.type)); }
  catch (const tsr::PopupResumed&) { printf("resumed\n"); }
  catch (const std::exception& e) { printf("exc %s\n", e.what()); }
  printf("%s\n", pc.Text().c_str());
}
}
