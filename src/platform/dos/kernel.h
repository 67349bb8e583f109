#pragma once
// The DOS kernel behind INT 21h. Each service is a small member that takes values and returns a
// result; int21.cpp holds the one dispatcher that takes them out of registers.
//
// INT 21h functions: 00h; 01h-0Ch console; 0Dh reset; 0Eh select drive; 19h current drive;
// 1Ah/2Fh DTA; 25h/35h vectors; 2Ah/2Bh date; 2Ch time; 30h version; 31h keep; 33h Ctrl-Break
// state (00h, 01h, 02h, 05h, 06h); 34h InDOS address; 36h free space; 3Bh/47h current
// directory; 3Ch-42h handles; 43h attributes; 44h IOCTL (00h, 01h, 06h, 07h, 08h, 09h, 0Ah);
// 48h-4Ah memory; 4B00h exec; 4Ch exit; 4Dh exit code; 4Eh/4Fh find first/next; 50h/51h/62h
// current PSP; 52h list of lists; 56h rename; 5700h/5701h file date and time; 59h extended
// error; 60h canonical name; 68h commit (from DOS 3.30). Any other function returns AL = 0 and
// changes nothing else, as DOS does, but for this DOS's own 6Fh (DosFunction::Drop).
//
// Files made anew: a create (3Ch) writes the file beside its place, and the close (or a commit)
// puts it there whole, over the file that stood there; until then that file is untouched, and a
// machine that stops leaves it as it was. A write that failed or fell short drops the new file
// at the close, which then fails. A program that finds it cannot finish a file it is making
// (a read it needed failed) closes it with 6Fh instead, which drops it.
//
// Busy flags: InDOS is raised for every function but 33h, 50h, 51h and 62h, and lowered while a
// program started by exec runs, while INT 23h and INT 24h run. Console input waits with InDOS at
// 1 and calls INT 28h through its vector between two looks at the keyboard (INT 16h 01h, by the
// vector), unless a critical error is being handled. Every file service polls the machine once
// while InDOS is set, so a tick can arrive while DOS is busy.
//
// Disks: every file service that touches the drive first makes a one-sector transfer call
// through INT 13h (AH 02h read or 03h write, DL 80h for C:) into DOS's sector buffer, so hooks
// see disk activity and a faulty drive shows. A failed call raises INT 24h by the vector (AH:
// bit 0 write, bits 1-2 area, bits 3-5 fail/retry/ignore allowed; AL the drive; DI the error
// code; BP:SI the device header) with InDOS 0 and the critical-error flag 1. The answer is
// obeyed: retry calls INT 13h again; fail makes the function fail with error 53h (function 59h
// then gives 13h plus the code); abort ends the program (4Dh type 2); ignore carries on as if
// the transfer had worked: the function goes ahead, except that a write of file data (40h)
// puts nothing on the host and reports every byte written. Under DOS 2 "fail" is not offered.
// Printer failures do the same with the printer's device header (ignore drops the byte).
//
// Ctrl-C: console input that checks (01h, 08h, 0Ah, reads of CON) takes a 03h key, or the 0000h
// key that Ctrl-Break leaves, as Ctrl-C; 02h and 09h, and every function with BREAK ON, act on
// a Ctrl-Break that INT 1Bh noted. DOS echoes "^C", calls INT 23h with carry clear (InDOS 0);
// a handler that returns carry set ends the program (4Dh type 1), any other return continues
// the function (a line being read starts again).
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/directory_search.h"
#include "platform/dos/dos_data.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/errors.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/programs.h"
#include "platform/dos/psp.h"
#include "platform/dos/settings.h"
#include "platform/machine/machine.h"

namespace dos {

class RawTerminal;

constexpr uint8_t DriveC = 2;
constexpr uint8_t LastDrive = 5;  // drives A: to E: exist as letters; only C: has a disk

enum class CriticalAnswer : uint8_t { Ignore = 0, Retry = 1, Abort = 2, Fail = 3 };

// Where on the disk a failing transfer was, INT 24h's AH bits 1-2.
enum class DiskArea : uint8_t { System = 0, Fat = 1, Directory = 2, Data = 3 };

enum class DiskOutcome : uint8_t { Proceed, Ignored, Failed };

enum class DeviceKind : uint8_t { Console, Null, Printer, Serial, Plain, Terminal };

struct Device {
  std::string name;
  DeviceKind kind;
  uint8_t header;  // index into DosData::devices
};

// One entry of the system file table: an open file or device, shared by every handle that
// refers to it (handles inherited by a child program, for one).
struct OpenFile {
  bool device = false;
  uint8_t deviceIndex = 0;
  int fd = -1;
  uint8_t access = 0;  // 0 read, 1 write, 2 both
  uint8_t drive = DriveC;
  bool written = false;
  bool noInherit = false;  // opened with access bit 7: a child does not get it
  std::filesystem::path host;
  int refs = 0;
  // A file that a create is making: written beside `host` and put in its place whole when the
  // last handle is closed (or committed), with the attributes the create asked for. A write that
  // failed or fell short drops it at the close, and the file that was there stays.
  bool beingMade = false;
  std::filesystem::path scratchName;
  uint8_t madeAttributes = 0;
  uint16_t maker = 0;  // the PSP of the program that made it
  bool writeFailed = false;
  // One of the host's standard streams (Settings::streams): `fd` is the host's, never closed
  // here, and no disk stands behind it.
  bool hostStream = false;
  bool raw = false;  // a device set to raw mode (IOCTL 4401h, bit 5)
};

class Kernel {
 public:
  static constexpr size_t MaxOpenFiles = 40;

  Kernel(machine::Machine& m, Settings settings);
  ~Kernel();

  machine::Machine& machine() { return m_; }
  DosData& data() const { return m_.memory().At<DosData>({DataSegment, 0}); }
  Psp& PspAt(uint16_t segment) const { return m_.memory().At<Psp>({segment, 0}); }
  uint16_t CurrentPsp() const { return data().currentPsp; }
  machine::FarPtr CriticalErrorAddress() const;
  uint8_t CriticalErrorFlag() const { return m_.memory().Byte(CriticalErrorAddress()); }

  void InstallProgram(std::string_view dosPath, ProgramImage image);
  void AddDevice(std::string_view name);

  // The INT 21h dispatcher (int21.cpp).
  void Int21(machine::Registers& r);

  // --- Console (console_io.cpp)
  uint8_t ReadChar(bool checkBreak);         // 07h/08h: no echo; 0 then the scan code
  uint8_t ReadCharWithEcho();                // 01h
  std::optional<uint8_t> DirectInput();      // 06h with DL = FFh
  bool InputReady();                         // 0Bh
  void FlushInput();                         // 0Ch
  uint8_t ReadLine(machine::FarPtr buffer);  // 0Ah: the count read
  void WriteChar(uint8_t c);                 // CON output, tabs expanded
  void WriteText(std::string_view text);
  void WriteDollarText(machine::FarPtr text);  // 09h
  void CheckBreakPending();                    // acts on a Ctrl-Break INT 1Bh noted
  uint16_t ReadCon(machine::FarPtr buffer, uint16_t count);
  uint8_t AuxInput();              // 03h, through INT 14h
  void AuxOutput(uint8_t c);       // 04h
  Error PrinterOutput(uint8_t c);  // 05h, through INT 17h

  // --- Date and time (kernel.cpp)
  Date Today();  // moves on a day when the BIOS saw midnight pass
  Error SetToday(Date d);

  // --- Files and drives (file_services.cpp)
  Result<uint16_t> Create(std::string_view path, uint16_t attributes);
  Result<uint16_t> Open(std::string_view path, uint8_t mode);
  Error Close(uint16_t handle);
  Error Commit(uint16_t handle);  // 68h: what was written is on the disk
  Error Drop(uint16_t handle);    // 6Fh: closed, and a file being made on it dropped
  Result<uint16_t> Read(uint16_t handle, machine::FarPtr buffer, uint16_t count);
  Result<uint16_t> Write(uint16_t handle, machine::FarPtr buffer, uint16_t count);
  Error Delete(std::string_view path);
  Result<uint32_t> Seek(uint16_t handle, int32_t offset, uint8_t origin);
  Result<uint16_t> GetAttributes(std::string_view path);
  Error SetAttributes(std::string_view path, uint16_t attributes);
  Result<uint16_t> DeviceInformation(uint16_t handle);
  Error SetDeviceInformation(uint16_t handle, uint16_t info);
  Result<uint8_t> InputStatus(uint16_t handle);
  Result<uint8_t> OutputStatus(uint16_t handle);
  Result<uint16_t> HandleIsRemote(uint16_t handle);
  Error Rename(std::string_view from, std::string_view to);
  Result<FreeSpace> DiskFree(uint8_t drive);  // 0 = current, 1 = A:
  Error ChangeDirectory(std::string_view path);
  Result<std::string> CurrentDirectory(uint8_t drive);  // 0 = current, 1 = A:
  Error SelectDrive(uint8_t drive);
  void CloseAllHandles(uint16_t psp);
  // The file table index behind a handle of the current PSP.
  Result<uint8_t> FileOf(uint16_t handle);

  // --- The host's standard streams as handles (host_streams.cpp)
  Result<uint16_t> StreamRead(OpenFile& f, machine::FarPtr buffer, uint16_t count);
  Result<uint16_t> StreamWrite(OpenFile& f, machine::FarPtr buffer, uint16_t count);
  uint16_t StreamInformation(const OpenFile& f) const;
  uint8_t StreamInputStatus(const OpenFile& f) const;
  // The device TTY over the user's terminal: a cooked read takes a line as the terminal edits
  // and echoes it; a raw read takes the keys as they come, none shown.
  void AddTerminalDevice();
  Result<uint16_t> TerminalRead(machine::FarPtr buffer, uint16_t count);
  Result<uint16_t> TerminalWrite(machine::FarPtr buffer, uint16_t count);

  // --- Directory searches, file times and the list of lists (directory_services.cpp)
  // A search lists a directory's 8.3 entries in the order of their names, "." and ".." first
  // outside the root, and goes on after the last name it gave, so entries deleted or made
  // between two calls neither stop it nor come twice. The DTA holds the template, the
  // attributes and the search's number; the kernel keeps the directory and the last name of
  // the most recent MaxSearches searches (an older one ends with error 12h).
  static constexpr size_t MaxSearches = 64;
  Error FindFirst(std::string_view path, uint8_t attributes);  // 4Eh: into the DTA
  Error FindNext();                                            // 4Fh: from the search in the DTA
  Result<search::PackedTime> FileTime(uint16_t handle);        // 5700h: the file's last write
  // 5701h: the file's time is set at once; a later write through the handle moves it on.
  Error SetFileTime(uint16_t handle, search::PackedTime time);
  machine::FarPtr ListOfListsAddress();  // 52h
  // 60h: a path made whole, "C:\DIR\NAME.EXT", the way every service resolves it; wildcards
  // in the final name stay, '*' spelled out as '?' ("*.TXT" -> "????????.TXT").
  Result<std::string> Truename(std::string_view path);

  // --- Memory and programs (process.cpp)
  Result<uint16_t> AllocateMemory(uint16_t paragraphs, uint16_t& largest);
  Error FreeMemory(uint16_t segment);
  Error ResizeMemory(uint16_t segment, uint16_t paragraphs, uint16_t& largest);
  Error Exec(std::string_view path, const ExecBlock& block);
  // The current program ends: its ProgramEnd goes to the frame that owns it (programs.h). That
  // is all an end takes, whoever asks for it: an exit, a critical error's abort, Ctrl-C.
  [[noreturn]] void Terminate(uint8_t code, ExitType type, uint16_t keepParagraphs = 0) {
    throw ProgramEnd{CurrentPsp(), code, type, keepParagraphs};
  }
  uint16_t TakeChildExit();
  ExecResult HostExec(std::string_view path, std::string_view tail);

  // --- Critical errors and Ctrl-C (critical_error.cpp)
  DiskOutcome TouchDisk(uint8_t drive, bool write, DiskArea area);
  DiskOutcome DeviceFault(uint8_t deviceIndex, bool write, uint8_t code);
  CriticalAnswer RaiseCriticalError(uint8_t ah, uint8_t drive, uint8_t code, machine::FarPtr header);
  void ControlC();
  void DefaultCriticalHandler(machine::Registers& r);

  // --- Small helpers
  void SetLastError(Error e);
  std::string GuestText(machine::FarPtr at, size_t max = path::MaxPathLength + 1) const;
  Result<path::DosPath> ResolvePath(std::string_view text) const;
  std::optional<uint8_t> FindDevice(const path::DosPath& p) const;
  machine::FarPtr DeviceHeaderAt(uint8_t index) const;
  machine::FarPtr DiskHeader() const;

  uint8_t InDos() const { return data().inDos; }
  void SetInDos(uint8_t v) { data().inDos = v; }

 private:
  void InstallVectors();
  void InstallDevices();
  void BuildRootPsp();
  // A PSP laid out as every program's starts (kernel.cpp): INT 20h at 00h, INT 21h and RETF at
  // 50h, the end of its block, its parent, its own handle table with every handle unused, no
  // previous PSP, this DOS's version and an empty tail. The rest is the caller's.
  Psp& NewPsp(uint16_t segment, uint16_t blockEnd, uint16_t parent);
  uint8_t OpenDeviceFile(uint8_t deviceIndex, uint8_t access);
  uint8_t OpenStreamFile(int fd, uint8_t access);
  // Puts f in the first free slot of the file table: its number, or UnusedHandle when it is full.
  uint8_t PlaceFile(const OpenFile& f);
  void UpdateTerminalModes();  // raw while a handle on TTY is set raw
  void BindHostStreams(Psp& p);
  Result<uint16_t> GiveHandle(uint8_t file);
  bool Release(uint8_t file);      // false: the last close could not put the data on the disk
  bool FinishMaking(OpenFile& f);  // false: the file being made was dropped
  // The host refused to change `at` (a read-only store, a file the user may not change): the
  // user is told on the host's side, once; the program sees access denied.
  Error HostRefused(const std::filesystem::path& at, int error);
  void Tell(const std::string& text);
  bool SyncData(const OpenFile& f) const;
  void SyncDirectory(const std::filesystem::path& entry) const;
  Result<uint16_t> DeviceRead(OpenFile& f, machine::FarPtr buffer, uint16_t count);
  Result<uint16_t> DeviceWrite(OpenFile& f, machine::FarPtr buffer, uint16_t count);
  Result<uint16_t> PrinterWrite(uint8_t deviceIndex, machine::FarPtr buffer, uint16_t count);
  Error PrintByte(uint8_t deviceIndex, uint8_t byte);
  uint16_t WaitKey();
  std::vector<uint8_t> BuildEnvironment(uint16_t source, const std::string& programPath) const;
  void EndProgram(uint16_t psp, const ProgramEnd& end);
  struct Search {
    uint16_t number = 0;
    bool used = false;
    bool finished = false;               // it has answered "no more files"
    std::vector<std::string> directory;  // its components from the root
    std::string last;                    // the sort key of the last entry given
  };
  Error GoOn(search::FoundEntry& found, Search& s);

  machine::Machine& m_;
  Settings settings_;
  HostDrive driveC_;
  std::vector<Device> devices_;
  std::vector<std::optional<OpenFile>> files_;
  std::map<std::string, ProgramImage> programs_;
  std::vector<Search> searches_;
  std::vector<std::string> told_;  // what the host has been told, each once
  // Hidden system files and the program that made each (its PSP): what a program that stays
  // resident keeps there (a swapped-out image) goes with the machine, as its memory does.
  struct MadeHidden {
    std::filesystem::path host;
    uint16_t psp;
  };
  std::vector<MadeHidden> madeHidden_;
  void RemoveResidentsHiddenFiles();
  uint16_t nextSearch_ = 0;
  std::unique_ptr<RawTerminal> rawTerminal_;
};

// Marks DOS busy for the life of a scope: InDOS one higher, the old value back at the end
// (also when a program's end unwinds through it).
class InDosScope {
 public:
  explicit InDosScope(Kernel& k) : k_(k), saved_(k.InDos()) { k.SetInDos(uint8_t(saved_ + 1)); }
  ~InDosScope() { k_.SetInDos(saved_); }
  InDosScope(const InDosScope&) = delete;
  InDosScope& operator=(const InDosScope&) = delete;

 private:
  Kernel& k_;
  uint8_t saved_;
};

// InDOS at 0 for the life of a scope: a program or a handler outside DOS runs.
class OutsideDosScope {
 public:
  explicit OutsideDosScope(Kernel& k) : k_(k), saved_(k.InDos()) { k.SetInDos(0); }
  ~OutsideDosScope() { k_.SetInDos(saved_); }
  OutsideDosScope(const OutsideDosScope&) = delete;
  OutsideDosScope& operator=(const OutsideDosScope&) = delete;

 private:
  Kernel& k_;
  uint8_t saved_;
};

}  // namespace dos
