#pragma once
// DOS for the simulated PC: the INT 21h kernel and its companions, installed on a machine whose
// BIOS is in place (bios::InstallBios). A command interpreter is a program like any other,
// installed and started as one.
//
//   machine::Machine m;
//   bios::InstallBios(m);
//   dos::Dos dos(m, {.driveC = "/path/to/folder", .date = {1994, 3, 15}});
//   dos.InstallProgram("C:\\MORVEL.EXE", morvel::Image());
//   dos::ExecResult result = dos.Exec("C:\\MORVEL.EXE", " -c");
//
// What it installs:
// - INT 21h (the functions listed in kernel.h), INT 20h (terminate), INT 23h (Ctrl-C: ends the
//   program), INT 24h (the critical-error handler that asks "Abort, Retry, Fail?"), INT 28h (an
//   IRET), INT 29h (fast console output), INT 2Fh (multiplex: answers nothing, so every query
//   reads "not installed"; drivers hook it and chain), INT 1Bh (Ctrl-Break: noted for the next
//   DOS call).
// - Its data at 0070:0000 (InDOS at 0070:019Ch, the critical-error flag at 019Bh, or 019Dh under
//   DOS 2), its own PSP and the memory control block chain from 00F0h up to the top of
//   conventional memory.
// - Drive C: on Settings::driveC (see host_drive.h for names, containment and attributes);
//   devices CON, NUL, PRN, LPT1, AUX, COM1 and those added with AddDevice.
//
// Programs are native: InstallProgram puts a program image on drive C: (it needs no host file);
// exec finds it there by its DOS path.
//
// Running: Exec starts a program as function 4B00h does from the current PSP and reports how it
// ended, as function 4Dh does. machine::MachineStop (the host ending the machine, or a key script
// running out) and machine::Fault pass through.
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/dos/programs.h"
#include "platform/dos/settings.h"
#include "platform/machine/machine.h"

namespace dos {

class Kernel;

class Dos {
 public:
  Dos(machine::Machine& m, Settings settings);
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // dosPath like "C:\MORVEL.EXE"; a later install under the same path replaces the image.
  void InstallProgram(std::string_view dosPath, ProgramImage image);
  // A character device that takes every byte, reads as empty and is always ready (the
  // expanded memory manager's "EMMXXXX0" is one).
  void AddDevice(std::string_view name);

  // Function 4B00h from the current PSP, then 4Dh.
  ExecResult Exec(std::string_view dosPath, std::string_view tail);

  machine::FarPtr InDosAddress() const;
  machine::FarPtr CriticalErrorAddress() const;  // where this DOS version keeps the flag
  uint16_t CurrentPsp() const;

  Kernel& kernel() { return *kernel_; }

 private:
  std::unique_ptr<Kernel> kernel_;
};

}  // namespace dos
