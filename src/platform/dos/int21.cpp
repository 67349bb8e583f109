// The INT 21h dispatcher: arguments out of the registers, one call, the answer back in.
#include <cstring>

#include "platform/bios/bda.h"
#include "platform/dos/calendar.h"
#include "platform/dos/interrupts.h"
#include "platform/dos/kernel.h"

namespace dos {

namespace {

using machine::FarPtr;
using machine::Registers;

constexpr uint8_t Ready = 0xFF;
constexpr uint8_t DirectInputRequest = 0xFF;
constexpr uint8_t MicrosoftOem = 0xFF;
constexpr uint8_t DateRefused = 0xFF;
constexpr uint8_t UnknownSubfunction = 0xFF;
constexpr uint8_t BootDrive = DriveC + 1;
constexpr uint16_t FixedDisk = 0x0001;
constexpr uint16_t NoSpace = 0xFFFF;
constexpr size_t DirectoryAnswerBytes = 64;

// The functions that need none of DOS's stacks: InDOS stays as it is, so that a hook may call
// them while DOS is busy.
bool LeavesInDos(DosFunction fn) {
  using enum DosFunction;
  return fn == BreakState || fn == SetPsp || fn == GetPsp || fn == GetPspDos3;
}
// The functions that poll the machine once while InDOS is set: free space to IOCTL (the numbers
// between them included) and the other services of drive C: and of handles.
bool IsFileService(DosFunction fn) {
  using enum DosFunction;
  return (fn >= FreeSpace && fn <= Ioctl) || fn == CurrentDirectory || fn == FindFirst || fn == FindNext ||
         fn == Rename || fn == FileTime || fn == Commit || fn == Drop;
}
// With BREAK ON, every function past the console's (01h-0Ch, which keep their own rules) acts on
// a Ctrl-Break that INT 1Bh noted.
bool ChecksBreakOn(DosFunction fn) {
  return fn > DosFunction::FlushThenInput;
}
// The input functions that 0Ch goes on to after emptying the keyboard buffer.
bool IsInputFunction(DosFunction fn) {
  using enum DosFunction;
  return fn == ReadKeyWithEcho || fn == DirectConsole || fn == ReadKeyRaw || fn == ReadKey || fn == ReadLine;
}
bool HasCommit(const DosData& d) {
  return d.versionMajor > 3 || (d.versionMajor == 3 && d.versionMinor >= 30);
}

void Fail(Kernel& k, Registers& r, Error e) {
  r.ax = Code(e);
  r.SetCarry(true);
  if (e != Error::FailOnInt24) k.SetLastError(e);  // after a "fail" the critical error's code stays
}

void Answer(Kernel& k, Registers& r, Error e) {
  if (e == Error::None) {
    r.SetCarry(false);
  } else {
    Fail(k, r, e);
  }
}

template <typename T, typename Put>
void Answer(Kernel& k, Registers& r, const Result<T>& result, Put put) {
  if (result.ok()) {
    put(result.value);
    r.SetCarry(false);
  } else {
    Fail(k, r, result.error);
  }
}

std::string Text(const Kernel& k, uint16_t seg, uint16_t off) {
  return k.GuestText({seg, off});
}

void BreakState(Kernel& k, Registers& r, uint8_t major) {
  DosData& d = k.data();
  switch (r.al()) {
    case 0x00: r.dl(d.breakChecking); break;
    case 0x01: d.breakChecking = r.dl() & 1; break;
    case 0x02: {
      uint8_t old = d.breakChecking;
      d.breakChecking = r.dl() & 1;
      r.dl(old);
      break;
    }
    case 0x05: r.dl(BootDrive); break;
    case 0x06:
      if (major < 5) {
        r.al(UnknownSubfunction);
        break;
      }
      r.bl(d.versionMajor);
      r.bh(d.versionMinor);
      r.dl(0);
      r.dh(0);
      break;
    default: r.al(UnknownSubfunction); break;
  }
}

void Ioctl(Kernel& k, Registers& r) {
  switch (r.al()) {
    case 0x00: Answer(k, r, k.DeviceInformation(r.bx), [&](uint16_t info) { r.dx = info; }); break;
    case 0x01: Answer(k, r, k.SetDeviceInformation(r.bx, r.dx)); break;
    case 0x06: Answer(k, r, k.InputStatus(r.bx), [&](uint8_t s) { r.al(s); }); break;
    case 0x07: Answer(k, r, k.OutputStatus(r.bx), [&](uint8_t s) { r.al(s); }); break;
    case 0x08:
      if (r.bl() == 0 || r.bl() == DriveC + 1) {
        r.ax = FixedDisk;
        r.SetCarry(false);
      } else {
        Fail(k, r, Error::InvalidDrive);
      }
      break;
    case 0x09:
      if (r.bl() == 0 || r.bl() == DriveC + 1) {
        r.dx = 0;  // a local drive
        r.SetCarry(false);
      } else {
        Fail(k, r, Error::InvalidDrive);
      }
      break;
    case 0x0A: Answer(k, r, k.HandleIsRemote(r.bx), [&](uint16_t info) { r.dx = info; }); break;
    default: Fail(k, r, Error::InvalidFunction); break;
  }
}

// 2Ah: the date, and the day of the week in AL (0 = Sunday).
void GetDate(Kernel& k, Registers& r) {
  Date today = k.Today();
  r.cx = today.year;
  r.dh(today.month);
  r.dl(today.day);
  r.al(calendar::Weekday(today));
}

// 2Ch: the time of day, from the BIOS's tick count, to the hundredth of a second it can give.
void GetTime(Kernel& k, Registers& r) {
  calendar::Time now = calendar::FromTicks(k.machine().memory().Dword(bios::bda::TimerTicks));
  r.ch(now.hour);
  r.cl(now.minute);
  r.dh(now.second);
  r.dl(now.hundredths);
}

// 30h: AL major, AH minor; BH the OEM number, or from DOS 5 on, when AL = 01h asks for it, the
// version flag (00h: DOS is not in ROM); BL:CX the user's serial number, none.
void GetVersion(Kernel& k, Registers& r) {
  const DosData& d = k.data();
  bool flagAsked = r.al() == 0x01 && d.versionMajor >= 5;
  r.bh(flagAsked ? 0 : MicrosoftOem);
  r.al(d.versionMajor);
  r.ah(d.versionMinor);
  r.bl(0);
  r.cx = 0;
}

// 34h: ES:BX at the InDOS flag, which resident programs watch.
void GetInDosAddress(Registers& r) {
  r.es = DataSegment;
  r.bx = InDosOffset;
}

// 57h: AL 00h gets a file's date (DX) and time (CX), 01h sets them.
void FileDateTime(Kernel& k, Registers& r) {
  switch (r.al()) {
    case 0x00:
      Answer(k, r, k.FileTime(r.bx), [&](search::PackedTime t) {
        r.cx = t.time;
        r.dx = t.date;
      });
      break;
    case 0x01: Answer(k, r, k.SetFileTime(r.bx, {r.cx, r.dx})); break;
    default: Fail(k, r, Error::InvalidFunction); break;
  }
}

// 59h: the last error with its class (BH), suggested action (BL) and locus (CH).
void GetExtendedError(Kernel& k, Registers& r) {
  const DosData& d = k.data();
  r.ax = d.lastError;
  r.bh(d.errorClass);
  r.bl(d.errorAction);
  r.ch(d.errorLocus);
}

void Dispatch(Kernel& k, Registers& r) {
  machine::Machine& m = k.machine();
  DosData& d = k.data();
  uint16_t largest = 0;
  switch (DosFunction(r.ah())) {
    case DosFunction::Terminate: k.Terminate(0, ExitType::Normal);
    case DosFunction::ReadKeyWithEcho: r.al(k.ReadCharWithEcho()); break;
    case DosFunction::WriteChar:
      k.CheckBreakPending();
      k.WriteChar(r.dl());
      r.al(r.dl());
      break;
    case DosFunction::AuxInput: r.al(k.AuxInput()); break;
    case DosFunction::AuxOutput: k.AuxOutput(r.dl()); break;
    case DosFunction::PrinterOutput: k.PrinterOutput(r.dl()); break;
    case DosFunction::DirectConsole:
      if (r.dl() == DirectInputRequest) {
        auto ch = k.DirectInput();
        r.al(ch.value_or(0));
        r.SetZero(!ch);
      } else {
        k.WriteChar(r.dl());
        r.al(r.dl());
      }
      break;
    case DosFunction::ReadKeyRaw: r.al(k.ReadChar(false)); break;
    case DosFunction::ReadKey: r.al(k.ReadChar(true)); break;
    case DosFunction::WriteDollarText:  // write a text that ends in "$"
      k.CheckBreakPending();
      k.WriteDollarText({r.ds, r.dx});
      r.al('$');
      break;
    case DosFunction::ReadLine: k.ReadLine({r.ds, r.dx}); break;
    case DosFunction::InputStatus:  // is a key waiting?
      r.al(k.InputReady() ? Ready : 0);
      break;
    case DosFunction::FlushThenInput: {  // empty the keyboard buffer, then the input function in AL
      k.FlushInput();
      uint8_t then = r.al();
      if (IsInputFunction(DosFunction(then))) {
        r.ah(then);
        Dispatch(k, r);
      }
      break;
    }
    case DosFunction::ResetDisks:  // nothing is held back: every write went to the host at once
      break;
    case DosFunction::SelectDrive:
      k.SelectDrive(r.dl());
      r.al(LastDrive);
      break;
    case DosFunction::CurrentDrive: r.al(d.currentDrive); break;
    case DosFunction::SetDta: d.dta = {r.ds, r.dx}; break;
    case DosFunction::SetVector: m.SetVector(r.al(), {r.ds, r.dx}); break;
    case DosFunction::GetDate: GetDate(k, r); break;
    case DosFunction::SetDate:
      r.al(k.SetToday({r.cx, r.dh(), r.dl()}) == Error::None ? 0 : DateRefused);
      break;
    case DosFunction::GetTime: GetTime(k, r); break;
    case DosFunction::GetDta:
      r.es = d.dta.seg;
      r.bx = d.dta.off;
      break;
    case DosFunction::GetVersion: GetVersion(k, r); break;
    case DosFunction::Keep:  // end the program and keep it resident
      k.Terminate(r.al(), ExitType::Resident, r.dx);
    case DosFunction::BreakState:  // Ctrl-Break checking, the boot drive, the true version
      BreakState(k, r, d.versionMajor);
      break;
    case DosFunction::InDosAddress: GetInDosAddress(r); break;
    case DosFunction::GetVector: {
      FarPtr v = m.Vector(r.al());
      r.es = v.seg;
      r.bx = v.off;
      break;
    }
    case DosFunction::FreeSpace: {
      auto space = k.DiskFree(r.dl());
      if (!space.ok()) {
        r.ax = NoSpace;
        break;
      }
      r.ax = space.value.sectorsPerCluster;
      r.bx = space.value.freeClusters;
      r.cx = space.value.bytesPerSector;
      r.dx = space.value.totalClusters;
      break;
    }
    case DosFunction::ChangeDirectory: Answer(k, r, k.ChangeDirectory(Text(k, r.ds, r.dx))); break;
    case DosFunction::Create:
      Answer(k, r, k.Create(Text(k, r.ds, r.dx), r.cx), [&](uint16_t h) { r.ax = h; });
      break;
    case DosFunction::Open:
      Answer(k, r, k.Open(Text(k, r.ds, r.dx), r.al()), [&](uint16_t h) { r.ax = h; });
      break;
    case DosFunction::Close: Answer(k, r, k.Close(r.bx)); break;
    case DosFunction::Read:
      Answer(k, r, k.Read(r.bx, {r.ds, r.dx}, r.cx), [&](uint16_t n) { r.ax = n; });
      break;
    case DosFunction::Write:
      Answer(k, r, k.Write(r.bx, {r.ds, r.dx}, r.cx), [&](uint16_t n) { r.ax = n; });
      break;
    case DosFunction::Delete: Answer(k, r, k.Delete(Text(k, r.ds, r.dx))); break;
    case DosFunction::Seek:  // move a handle's file pointer
      Answer(k, r, k.Seek(r.bx, int32_t(uint32_t(r.cx) << 16 | r.dx), r.al()), [&](uint32_t at) {
        r.dx = uint16_t(at >> 16);
        r.ax = uint16_t(at);
      });
      break;
    case DosFunction::Attributes:  // get (AL = 00h) or set (01h) a file's attributes
      if (r.al() == 0x00) {
        Answer(k, r, k.GetAttributes(Text(k, r.ds, r.dx)), [&](uint16_t a) {
          r.cx = a;
          r.ax = a;
        });
      } else if (r.al() == 0x01) {
        Answer(k, r, k.SetAttributes(Text(k, r.ds, r.dx), r.cx));
      } else {
        Fail(k, r, Error::InvalidFunction);
      }
      break;
    case DosFunction::Ioctl: Ioctl(k, r); break;
    case DosFunction::CurrentDirectory:
      Answer(k, r, k.CurrentDirectory(r.dl()), [&](const std::string& dir) {
        for (size_t i = 0; i < DirectoryAnswerBytes; ++i) {
          m.memory().SetByte(FarPtr{r.ds, uint16_t(r.si + i)}, i < dir.size() ? uint8_t(dir[i]) : 0);
        }
      });
      break;
    case DosFunction::Allocate:
      Answer(k, r, k.AllocateMemory(r.bx, largest), [&](uint16_t seg) { r.ax = seg; });
      if (r.Carry() && r.ax == Code(Error::InsufficientMemory)) r.bx = largest;
      break;
    case DosFunction::Free: Answer(k, r, k.FreeMemory(r.es)); break;
    case DosFunction::Resize:
      Answer(k, r, k.ResizeMemory(r.es, r.bx, largest));
      if (r.Carry() && r.ax == Code(Error::InsufficientMemory)) r.bx = largest;
      break;
    case DosFunction::Exec:  // load and run a program (AL = 00h)
      if (r.al() != 0x00) {
        Fail(k, r, Error::InvalidFunction);
        break;
      }
      Answer(k, r, k.Exec(Text(k, r.ds, r.dx), m.memory().At<ExecBlock>({r.es, r.bx})));
      break;
    case DosFunction::Exit: k.Terminate(r.al(), ExitType::Normal);
    case DosFunction::ChildExit: r.ax = k.TakeChildExit(); break;
    case DosFunction::FindFirst:  // find the first entry a path names, into the DTA
      Answer(k, r, k.FindFirst(Text(k, r.ds, r.dx), r.cl()));
      break;
    case DosFunction::FindNext: Answer(k, r, k.FindNext()); break;
    case DosFunction::SetPsp: d.currentPsp = r.bx; break;
    case DosFunction::GetPsp:
    case DosFunction::GetPspDos3: r.bx = d.currentPsp; break;
    case DosFunction::ListOfLists: {  // the first memory control block's segment in the word before
      FarPtr lists = k.ListOfListsAddress();
      r.es = lists.seg;
      r.bx = lists.off;
      break;
    }
    case DosFunction::Rename: Answer(k, r, k.Rename(Text(k, r.ds, r.dx), Text(k, r.es, r.di))); break;
    case DosFunction::FileTime: FileDateTime(k, r); break;
    case DosFunction::ExtendedError: GetExtendedError(k, r); break;
    case DosFunction::Truename:  // the canonical name of a path, into ES:DI
      Answer(k, r, k.Truename(Text(k, r.ds, r.si)), [&](const std::string& name) {
        for (size_t i = 0; i <= name.size(); ++i) {
          m.memory().SetByte(FarPtr{r.es, uint16_t(r.di + i)}, i < name.size() ? uint8_t(name[i]) : 0);
        }
      });
      break;
    case DosFunction::Commit:  // a file's data reaches the disk
      if (!HasCommit(d)) {
        r.al(0);
        break;
      }
      Answer(k, r, k.Commit(r.bx));
      break;
    case DosFunction::Drop: Answer(k, r, k.Drop(r.bx)); break;
    default:  // as DOS answers a function it does not have
      r.al(0);
      break;
  }
}

}  // namespace

void Kernel::Int21(Registers& r) {
  m_.Sti();
  auto fn = DosFunction(r.ah());
  if (LeavesInDos(fn)) {
    Dispatch(*this, r);
    return;
  }
  InDosScope busy(*this);
  if (CurrentPsp() != 0) PspAt(CurrentPsp()).savedStack = {r.ss, r.sp};
  if (data().breakChecking && ChecksBreakOn(fn)) CheckBreakPending();
  if (IsFileService(fn)) m_.ServicePoll();
  Dispatch(*this, r);
}

}  // namespace dos
