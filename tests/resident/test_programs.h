#pragma once
// The small programs the resident scenarios run around MORVEL: foreground programs that wait,
// compute or hold DOS busy, and resident ones that hook an interrupt after MORVEL, slow the
// disk down or write over the memory DOS frees. Each keeps what it saw in a log of the test's.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "datasegment/morvel.h"
#include "platform/bios/bios.h"
#include "platform/bios/disk_bios.h"
#include "platform/dos/dos_data.h"
#include "platform/dos/memory_blocks.h"
#include "platform/dos/programs.h"
#include "platform/drivers/mouse.h"
#include "platform/runtime/exit_chain.h"
#include "platform/runtime/params.h"
#include "platform/runtime/program_decl.h"
#include "resident/kernel/dos_calls.h"
#include "resident/kernel/kernel.h"
#include "resident/manager/tsr_manager.h"
#include "resident_pc.h"

namespace resident_test {

using Plain = dos_test::TestProgram<dos_test::NoData>;

using resident::dos_call::GetVector;
using resident::dos_call::SetVector;
inline Registers Dos(Machine& m, const Registers& r) {
  return CallInterrupt(m, 0x21, r);
}
inline Registers DosFn(Machine& m, uint8_t ah, uint8_t al = 0) {
  return resident::dos_call::Function(m, ah, al);
}
// Function 31h keeping the program's whole block.
[[noreturn]] inline void KeepWholeBlock(const rt::Program& p, uint8_t code = 0) {
  Registers r;
  r.ah(0x31);
  r.al(code);
  r.dx = uint16_t(p.runtime().process.blockEnd - p.psp());
  Dos(p.machine(), r);
  throw std::runtime_error("DOS did not keep the program");
}

// What a foreground program can see of its world besides its registers.
struct ForegroundState {
  ScreenState screen;
  uint16_t psp = 0;
  FarPtr dta;
  uint8_t breakState = 0;
  std::array<FarPtr, 256> vectors{};
  bool operator==(const ForegroundState&) const = default;
};

inline ForegroundState SeeForeground(Machine& m) {
  ForegroundState s;
  s.screen = ScreenOf(m);
  s.psp = DosFn(m, 0x51).bx;
  Registers dta = DosFn(m, 0x2F);
  s.dta = {dta.es, dta.bx};
  s.breakState = DosFn(m, 0x33, 0x00).dl();
  for (int n = 0; n < 256; ++n) s.vectors[n] = m.Vector(uint8_t(n));
  return s;
}

// A screen of its own, and the cursor somewhere in the middle of it.
inline void DrawForeground(Machine& m, const std::string& who) {
  for (int row = 0; row < Rows; ++row) {
    std::string text = who + " row " + std::to_string(row + 1);
    for (int c = 0; c < Columns; ++c) {
      FarPtr cell{ColourText, uint16_t((row * Columns + c) * 2)};
      m.memory().SetByte(cell, uint8_t(c < int(text.size()) ? text[c] : '.'));
      m.memory().SetByte(cell + 1, uint8_t(0x10 + (row % 7) + 1));
    }
  }
  Registers r;
  r.ah(0x02);
  r.bh(0);
  r.dh(9);
  r.dl(20);
  m.Interrupt(0x10, r);
}

// --- WAITER: waits for keys through INT 16h (function 00h or 10h) until it reads the A key.
struct WaiterLog {
  uint8_t function = 0x00;
  bool breakOn = false;             // BREAK ON first
  Registers callBefore, callAfter;  // the first call's registers
  Registers mainBefore, mainAfter;
  ForegroundState before, after;
  std::vector<uint16_t> keys;
  uint8_t breakPendingAtEnd = 0;
  uint16_t childExitAfter = 0xFFFF;  // function 4Dh right after the first call
  uint8_t inDosAfter = 0xFF;
};
constexpr uint8_t WaiterExitCode = 42;

inline dos::ProgramImage Waiter(WaiterLog& log) {
  return rt::DeclareProgram<dos_test::NoData, Plain>("WAITER", {}, [&log](Plain& p) {
    Machine& m = p.machine();
    if (log.breakOn) {
      Registers on;
      on.ax = 0x3301;
      on.dl(1);
      Dos(m, on);
    }
    DrawForeground(m, "WAITER");
    log.before = SeeForeground(m);
    Registers& own = m.Running();
    own.bx = 0x0B0B;
    own.si = 0x0515;
    own.es = 0x2468;
    log.mainBefore = own;
    Registers r;
    r.bx = 0xB0B0;
    r.cx = 0xC0C0;
    r.dx = 0xD0D0;
    r.si = 0x5151;
    r.di = 0xD1D1;
    r.bp = 0xB1B1;
    r.ds = 0x3333;
    r.es = 0x4444;
    r.ah(log.function);
    r.ss = own.ss;
    r.sp = own.sp;
    log.callBefore = r;
    m.Interrupt(0x16, r);
    log.callAfter = r;
    log.after = SeeForeground(m);
    log.inDosAfter = m.memory().Byte({dos::DataSegment, dos::InDosOffset});
    log.childExitAfter = DosFn(m, 0x4D).ax;
    log.mainAfter = own;
    log.keys.push_back(r.ax);
    while ((log.keys.back() >> 8) != 0x1E)
      log.keys.push_back(CallInterrupt(m, 0x16, uint16_t(log.function << 8)).ax);
    log.breakPendingAtEnd = m.memory().Byte({dos::DataSegment, offsetof(dos::DosData, breakPending)});
    Registers out;
    out.ah(0x02);
    out.dl('!');
    Dos(m, out);  // with BREAK ON, a Ctrl-Break noted would end the program here
    rt::Halt(p, WaiterExitCode);
  });
}

// --- COMPUTER: computes, polling the machine, until the test says stop.
struct ComputerLog {
  bool stop = false;
  Registers mainBefore, mainAfter;
  ForegroundState before, after;
  uint64_t polls = 0;
};
constexpr uint8_t ComputerExitCode = 43;

inline dos::ProgramImage Computer(ComputerLog& log) {
  return rt::DeclareProgram<dos_test::NoData, Plain>("COMPUTER", {}, [&log](Plain& p) {
    Machine& m = p.machine();
    DrawForeground(m, "COMPUTER");
    log.before = SeeForeground(m);
    Registers& own = m.Running();
    own.ax = 0x1111;
    own.bx = 0x2222;
    own.cx = 0x3333;
    own.si = 0x4444;
    own.es = 0x5555;
    own.sp = uint16_t(own.sp - 0x40);  // some of its stack in use
    log.mainBefore = own;
    while (!log.stop) {
      m.Poll();
      if (++log.polls > 100000) throw std::runtime_error("the computing program was never stopped");
    }
    log.mainAfter = own;
    log.after = SeeForeground(m);
    rt::Halt(p, ComputerExitCode);
  });
}

// --- INDOS: holds the InDOS byte raised while it polls, until the test lets go.
struct InDosLog {
  bool release = false;
  bool stop = false;
};

inline dos::ProgramImage InDosHolder(InDosLog& log) {
  return rt::DeclareProgram<dos_test::NoData, Plain>("INDOS", {}, [&log](Plain& p) {
    Machine& m = p.machine();
    Registers where = DosFn(m, 0x34);
    FarPtr inDos{where.es, where.bx};
    m.memory().SetByte(inDos, uint8_t(m.memory().Byte(inDos) + 1));
    while (!log.release) m.Poll();
    m.memory().SetByte(inDos, uint8_t(m.memory().Byte(inDos) - 1));
    while (!log.stop) m.Poll();
  });
}

// --- A resident program that hooks one interrupt after MORVEL and chains to it.
#pragma pack(push, 1)
struct ChainData {
  FarPtr previous;
};
struct SlowDiskData {
  FarPtr previous;
  uint16_t ticks;
};
#pragma pack(pop)
using Chaining = dos_test::TestProgram<ChainData>;
constexpr rt::ImageSizes SmallTsr{
    .codeBytes = 0x100, .stackBytes = 0x400, .heapMinBytes = 0, .heapMaxBytes = 0};

inline dos::ProgramImage HookingTsr(const std::string& name, uint8_t vector) {
  return rt::DeclareProgram<ChainData, Chaining>(name, SmallTsr, [vector](Chaining& p) {
    Machine* mp = &p.machine();
    uint16_t ds = p.dataSegment();
    p.data().previous = GetVector(*mp, vector);
    FarPtr hook =
        p.InstallRoutine([mp, ds](Registers& r) { mp->CallHandler(Chaining(*mp, ds).data().previous, r); });
    SetVector(*mp, vector, hook);
    KeepWholeBlock(p);
  });
}

// --- SLOWDISK: loaded before MORVEL; a read of drive 81h lasts the tail's number of ticks.
using SlowDiskProgram = dos_test::TestProgram<SlowDiskData>;
constexpr uint8_t SlowDrive = 0x81;

inline dos::ProgramImage SlowDisk() {
  return rt::DeclareProgram<SlowDiskData, SlowDiskProgram>("SLOWDISK", SmallTsr, [](SlowDiskProgram& p) {
    Machine* mp = &p.machine();
    uint16_t ds = p.dataSegment();
    p.data().previous = GetVector(*mp, 0x13);
    p.data().ticks = uint16_t(std::stoi(rt::ParamStr(p, 1)));
    FarPtr hook = p.InstallRoutine([mp, ds](Registers& r) {
      SlowDiskProgram self(*mp, ds);
      if (r.ah() != 0x02 || r.dl() != SlowDrive) {
        mp->CallHandler(self.data().previous, r);
        return;
      }
      mp->Sti();  // the BIOS waits for the drive with interrupts enabled
      for (uint16_t i = 0; i < self.data().ticks; ++i) {
        mp->AddTicks(1);
        mp->Poll();
      }
      r.ah(0);
      r.SetCarry(false);
    });
    SetVector(*mp, 0x13, hook);
    KeepWholeBlock(p);
  });
}

// A read of the slow drive, as a program asks the BIOS for it.
inline void ReadSlowDrive(Machine& m) {
  Registers r;
  r.ah(0x02);
  r.al(1);
  r.dl(SlowDrive);
  m.Interrupt(0x13, r);
}

// --- DISKUSER: polls until the test says go, reads the slow drive, and polls again until the
// test says stop.
struct DiskUserLog {
  bool go = false;
  bool stop = false;
};

inline dos::ProgramImage DiskUser(DiskUserLog& log) {
  return rt::DeclareProgram<dos_test::NoData, Plain>("DISKUSER", {}, [&log](Plain& p) {
    Machine& m = p.machine();
    while (!log.go) m.Poll();
    ReadSlowDrive(m);
    while (!log.stop) m.Poll();
  });
}

// --- SCRIBBLE: resident; every block freed through INT 21h function 49h is written over with
// CCh bytes, which are no code: a call into freed memory faults, and a write into it shows.
struct ScribbleLog {
  struct Freed {
    uint16_t segment;
    uint16_t paragraphs;
  };
  std::vector<Freed> freed;
  // Nothing has written into the freed blocks since (as long as DOS has not given them out again).
  bool Untouched(const machine::Memory& mem) const {
    for (const Freed& f : freed) {
      const uint8_t* bytes = mem.Data(FarPtr{f.segment, 0}.Linear(), uint32_t(f.paragraphs) * 16);
      for (uint32_t i = 0; i < uint32_t(f.paragraphs) * 16; ++i) {
        if (bytes[i] != 0xCC) return false;
      }
    }
    return true;
  }
};

inline dos::ProgramImage Scribbler(ScribbleLog& log) {
  return rt::DeclareProgram<ChainData, Chaining>("SCRIBBLE", SmallTsr, [&log](Chaining& p) {
    Machine* mp = &p.machine();
    uint16_t ds = p.dataSegment();
    p.data().previous = GetVector(*mp, 0x21);
    FarPtr hook = p.InstallRoutine([mp, ds, &log](Registers& r) {
      FarPtr previous = Chaining(*mp, ds).data().previous;
      if (r.ah() != 0x49) {
        mp->CallHandler(previous, r);
        return;
      }
      uint16_t segment = r.es;
      uint16_t paragraphs = dos::mcb::At(mp->memory(), segment).size;
      mp->CallHandler(previous, r);
      if (r.Carry()) return;
      mp->memory().Fill(FarPtr{segment, 0}.Linear(), uint32_t(paragraphs) * 16, 0xCC);
      log.freed.push_back({segment, paragraphs});
    });
    SetVector(*mp, 0x21, hook);
    KeepWholeBlock(p);
  });
}

// --- POPTEST: a resident program of its own on the TSR manager, whose pop-up procedure notes
// what it is given and then does what the test asks: wait for ESC, end in one of the ways a
// program ends, or make a DOS call on a failing drive.
enum class PopupDoes : uint8_t { WaitForEsc, Halt, DosExit, DosExit00, Int20, Keep, OpenOnFailingDrive };
constexpr uint16_t DefaultHotkey = 0x042A;
constexpr rt::ImageSizes PopTestSizes{
    .codeBytes = 0x2000, .stackBytes = 0x1000, .heapMinBytes = 0x1000, .heapMaxBytes = 0xA0000};

struct PopTestLog {
  std::vector<PopupDoes> does;  // one for each visit; later visits wait for ESC
  int visits = 0;
  // As the program set itself up.
  FarPtr definedStack;
  uint16_t dataSegment = 0;
  uint16_t psp = 0;
  uint16_t kernelSegment = 0;
  // What the last visit was given.
  FarPtr stack;
  uint16_t ds = 0;
  bool interruptsEnabled = false;
  uint16_t currentPsp = 0;
  FarPtr dta;
  uint8_t breakState = 0xFF;
  FarPtr int1B, int23, int24, int21;
  int16_t mouseLevel = 0;
  FarPtr interruptedStack;
  uint16_t openAnswer = 0;
  bool openCarry = false;
};

inline void WaitForEscape(Machine& m) {
  while (CallInterrupt(m, 0x16, 0x0000).al() != 0x1B) {
  }
}

inline void PopTestProcedure(morvel::Morvel& p, Registers& r, PopTestLog& log) {
  Machine& m = p.machine();
  PopupDoes does =
      size_t(log.visits) < log.does.size() ? log.does[size_t(log.visits)] : PopupDoes::WaitForEsc;
  ++log.visits;
  log.stack = {r.ss, r.sp};
  log.ds = r.ds;
  log.interruptsEnabled = m.InterruptsEnabled() && (r.flags & machine::flag::Interrupt);
  log.currentPsp = DosFn(m, 0x51).bx;
  Registers dta = DosFn(m, 0x2F);
  log.dta = {dta.es, dta.bx};
  log.breakState = DosFn(m, 0x33, 0x00).dl();
  log.int1B = m.Vector(0x1B);
  log.int23 = m.Vector(0x23);
  log.int24 = m.Vector(0x24);
  log.int21 = m.Vector(0x21);
  log.mouseLevel = drivers::MouseState(m.memory()).cursorLevel;
  log.interruptedStack = resident::Kernel(p).interruptedStack;
  Registers end;
  switch (does) {
    case PopupDoes::WaitForEsc: WaitForEscape(m); return;
    case PopupDoes::Halt: rt::Halt(p, 5);
    case PopupDoes::DosExit:
      end.ax = 0x4C06;
      Dos(m, end);
      break;
    case PopupDoes::DosExit00:
      end.ah(0x00);
      Dos(m, end);
      break;
    case PopupDoes::Int20: m.Interrupt(0x20, end); break;
    case PopupDoes::Keep:
      end.ax = 0x3100;
      end.dx = uint16_t(p.runtime().process.blockEnd - p.psp());
      Dos(m, end);
      break;
    case PopupDoes::OpenOnFailingDrive: {
      bios::SetDiskFault(m, 0x80, bios::disk::Timeout);
      const char name[] = "C:\\COMEVENT";
      FarPtr scratch = p.AddressOf(p.runtime().io.scratch);
      for (size_t i = 0; i < sizeof name; ++i) m.memory().SetByte(scratch + uint32_t(i), uint8_t(name[i]));
      Registers open;
      open.ax = 0x3D00;
      open.ds = scratch.seg;
      open.dx = scratch.off;
      open = Dos(m, open);
      log.openAnswer = open.ax;
      log.openCarry = open.Carry();
      bios::SetDiskFault(m, 0x80, bios::disk::Ok);
      WaitForEscape(m);
      return;
    }
  }
  throw std::runtime_error("the pop-up procedure did not end");
}

inline dos::ProgramImage PopTest(PopTestLog& log, uint16_t hotkey = DefaultHotkey) {
  return rt::DeclareProgram<morvel::MorvelData, morvel::Morvel>(
      "POPTEST", PopTestSizes, [&log, hotkey](morvel::Morvel& m) {
        resident::ManagerStart(m);
        resident::KernelStart(m, m.data().manager.kernel);
        resident::InstallManager(m);
        Machine* mp = &m.machine();
        uint16_t ds = m.dataSegment();
        FarPtr procedure = m.InstallRoutine([mp, ds, &log](Registers& r) {
          morvel::Morvel program(*mp, ds);
          PopTestProcedure(program, r, log);
        });
        log.definedStack = resident::CurrentStack(m);
        log.dataSegment = ds;
        log.psp = m.psp();
        log.kernelSegment = m.data().manager.kernel.kernelBlock.seg;
        if (!resident::DefinePopup(m, hotkey, procedure, log.definedStack))
          throw std::runtime_error("DefinePopup refused");
        resident::RegisterInstance(m, "PopTest", resident::RemoteUnloadProcAddress(m));
        resident::EnablePopups(m);
        resident::GoResident(m, uint16_t(resident::MinResidentParagraphs(m) + 320), 0, "", "", false);
        throw std::runtime_error("POPTEST did not go resident");
      });
}

}  // namespace resident_test
