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

bool LeavesInDos(uint8_t fn) { return fn == 0x33 || fn == 0x50 || fn == 0x51 || fn == 0x62; }
bool IsFileService(uint8_t fn) {
  return (fn >= 0x36 && fn <= 0x44) || fn == 0x47 || fn == 0x4E || fn == 0x4F || fn == 0x56 || fn == 0x57 ||
         fn == 0x68 || fn == DropFunction;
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

std::string Text(const Kernel& k, uint16_t seg, uint16_t off) { return k.GuestText({seg, off}); }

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
  switch (r.ah()) {
    case 0x00:  // end the program
      k.Terminate(0, ExitType::Normal);
    case 0x01:  // read a key, with echo
      r.al(k.ReadCharWithEcho());
      break;
    case 0x02:  // write a character
      k.CheckBreakPending();
      k.WriteChar(r.dl());
      r.al(r.dl());
      break;
    case 0x03:  // read from AUX
      r.al(k.AuxInput());
      break;
    case 0x04:  // write to AUX
      k.AuxOutput(r.dl());
      break;
    case 0x05:  // write to the printer
      k.PrinterOutput(r.dl());
      break;
    case 0x06:  // direct console input (DL = FFh) or output
      if (r.dl() == DirectInputRequest) {
        auto ch = k.DirectInput();
        r.al(ch.value_or(0));
        r.SetZero(!ch);
      } else {
        k.WriteChar(r.dl());
        r.al(r.dl());
      }
      break;
    case 0x07:  // read a key, no echo, no Ctrl-C check
      r.al(k.ReadChar(false));
      break;
    case 0x08:  // read a key, no echo
      r.al(k.ReadChar(true));
      break;
    case 0x09:  // write a text that ends in "$"
      k.CheckBreakPending();
      k.WriteDollarText({r.ds, r.dx});
      r.al('$');
      break;
    case 0x0A:  // read a line
      k.ReadLine({r.ds, r.dx});
      break;
    case 0x0B:  // is a key waiting?
      r.al(k.InputReady() ? Ready : 0);
      break;
    case 0x0C: {  // empty the keyboard buffer, then the input function in AL
      k.FlushInput();
      uint8_t then = r.al();
      if (then == 0x01 || then == 0x06 || then == 0x07 || then == 0x08 || then == 0x0A) {
        r.ah(then);
        Dispatch(k, r);
      }
      break;
    }
    case 0x0D:  // reset the disks: nothing is held back, every write went to the host at once
      break;
    case 0x0E:  // select a drive
      k.SelectDrive(r.dl());
      r.al(LastDrive);
      break;
    case 0x19:  // the current drive
      r.al(d.currentDrive);
      break;
    case 0x1A:  // set the disk transfer address
      d.dta = {r.ds, r.dx};
      break;
    case 0x25:  // set an interrupt vector
      m.SetVector(r.al(), {r.ds, r.dx});
      break;
    case 0x2A:  // get the date
      GetDate(k, r);
      break;
    case 0x2B:  // set the date
      r.al(k.SetToday({r.cx, r.dh(), r.dl()}) == Error::None ? 0 : DateRefused);
      break;
    case 0x2C:  // get the time
      GetTime(k, r);
      break;
    case 0x2F:  // get the disk transfer address
      r.es = d.dta.seg;
      r.bx = d.dta.off;
      break;
    case 0x30:  // get the DOS version
      GetVersion(k, r);
      break;
    case 0x31:  // end the program and keep it resident
      k.Terminate(r.al(), ExitType::Resident, r.dx);
    case 0x33:  // Ctrl-Break checking, the boot drive, the true version
      BreakState(k, r, d.versionMajor);
      break;
    case 0x34:  // where the InDOS flag is
      GetInDosAddress(r);
      break;
    case 0x35: {  // get an interrupt vector
      FarPtr v = m.Vector(r.al());
      r.es = v.seg;
      r.bx = v.off;
      break;
    }
    case 0x36: {  // free disk space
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
    case 0x3B:  // change the current directory
      Answer(k, r, k.ChangeDirectory(Text(k, r.ds, r.dx)));
      break;
    case 0x3C:  // create a file
      Answer(k, r, k.Create(Text(k, r.ds, r.dx), r.cx), [&](uint16_t h) { r.ax = h; });
      break;
    case 0x3D:  // open a file
      Answer(k, r, k.Open(Text(k, r.ds, r.dx), r.al()), [&](uint16_t h) { r.ax = h; });
      break;
    case 0x3E:  // close a handle
      Answer(k, r, k.Close(r.bx));
      break;
    case 0x3F:  // read from a handle
      Answer(k, r, k.Read(r.bx, {r.ds, r.dx}, r.cx), [&](uint16_t n) { r.ax = n; });
      break;
    case 0x40:  // write to a handle
      Answer(k, r, k.Write(r.bx, {r.ds, r.dx}, r.cx), [&](uint16_t n) { r.ax = n; });
      break;
    case 0x41:  // delete a file
      Answer(k, r, k.Delete(Text(k, r.ds, r.dx)));
      break;
    case 0x42:  // move a handle's file pointer
      Answer(k, r, k.Seek(r.bx, int32_t(uint32_t(r.cx) << 16 | r.dx), r.al()), [&](uint32_t at) {
        r.dx = uint16_t(at >> 16);
        r.ax = uint16_t(at);
      });
      break;
    case 0x43:  // get (AL = 00h) or set (01h) a file's attributes
      if (r.al() == 0x00) {
        Answer(k, r, k.GetAttributes(Text(k, r.ds, r.dx)), [&](uint16_t a) { r.cx = a; r.ax = a; });
      } else if (r.al() == 0x01) {
        Answer(k, r, k.SetAttributes(Text(k, r.ds, r.dx), r.cx));
      } else {
        Fail(k, r, Error::InvalidFunction);
      }
      break;
    case 0x44:  // device control (IOCTL)
      Ioctl(k, r);
      break;
    case 0x47:  // the current directory
      Answer(k, r, k.CurrentDirectory(r.dl()), [&](const std::string& dir) {
        for (size_t i = 0; i < DirectoryAnswerBytes; ++i) {
          m.memory().SetByte(FarPtr{r.ds, uint16_t(r.si + i)}, i < dir.size() ? uint8_t(dir[i]) : 0);
        }
      });
      break;
    case 0x48:  // allocate memory
      Answer(k, r, k.AllocateMemory(r.bx, largest), [&](uint16_t seg) { r.ax = seg; });
      if (r.Carry() && r.ax == Code(Error::InsufficientMemory)) r.bx = largest;
      break;
    case 0x49:  // free memory
      Answer(k, r, k.FreeMemory(r.es));
      break;
    case 0x4A:  // resize a memory block
      Answer(k, r, k.ResizeMemory(r.es, r.bx, largest));
      if (r.Carry() && r.ax == Code(Error::InsufficientMemory)) r.bx = largest;
      break;
    case 0x4B:  // load and run a program (AL = 00h)
      if (r.al() != 0x00) {
        Fail(k, r, Error::InvalidFunction);
        break;
      }
      Answer(k, r, k.Exec(Text(k, r.ds, r.dx), m.memory().At<ExecBlock>({r.es, r.bx})));
      break;
    case 0x4C:  // end the program with an exit code
      k.Terminate(r.al(), ExitType::Normal);
    case 0x4D:  // the exit code of the program that ended
      r.ax = k.TakeChildExit();
      break;
    case 0x4E:  // find the first entry a path names, into the DTA
      Answer(k, r, k.FindFirst(Text(k, r.ds, r.dx), r.cl()));
      break;
    case 0x4F:  // find the next
      Answer(k, r, k.FindNext());
      break;
    case 0x50:  // set the current PSP
      d.currentPsp = r.bx;
      break;
    case 0x51:  // get the current PSP
    case 0x62:  // the same, under its DOS 3 number
      r.bx = d.currentPsp;
      break;
    case 0x52: {  // the list of lists, the first memory control block's segment in the word before
      FarPtr lists = k.ListOfListsAddress();
      r.es = lists.seg;
      r.bx = lists.off;
      break;
    }
    case 0x56:  // rename a file
      Answer(k, r, k.Rename(Text(k, r.ds, r.dx), Text(k, r.es, r.di)));
      break;
    case 0x57:  // a file's date and time
      FileDateTime(k, r);
      break;
    case 0x59:  // the extended error
      GetExtendedError(k, r);
      break;
    case 0x60:  // the canonical name of a path, into ES:DI
      Answer(k, r, k.Truename(Text(k, r.ds, r.si)), [&](const std::string& name) {
        for (size_t i = 0; i <= name.size(); ++i) {
          m.memory().SetByte(FarPtr{r.es, uint16_t(r.di + i)}, i < name.size() ? uint8_t(name[i]) : 0);
        }
      });
      break;
    case 0x68:  // commit a file: its data reaches the disk (from DOS 3.30)
      if (!HasCommit(d)) {
        r.al(0);
        break;
      }
      Answer(k, r, k.Commit(r.bx));
      break;
    case DropFunction:  // this DOS's own: close a handle, dropping the file a create was making
      Answer(k, r, k.Drop(r.bx));
      break;
    default:  // as DOS answers a function it does not have
      r.al(0);
      break;
  }
}

}  // namespace

void Kernel::Int21(Registers& r) {
  m_.Sti();
  uint8_t fn = r.ah();
  if (LeavesInDos(fn)) {
    Dispatch(*this, r);
    return;
  }
  InDosScope busy(*this);
  if (CurrentPsp() != 0) PspAt(CurrentPsp()).savedStack = {r.ss, r.sp};
  if (data().breakChecking && fn > 0x0C) CheckBreakPending();
  if (IsFileService(fn)) m_.ServicePoll();
  Dispatch(*this, r);
}

}  // namespace dos
