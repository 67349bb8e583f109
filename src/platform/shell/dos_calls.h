#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/directory_search.h"
#include "platform/dos/errors.h"
#include "platform/dos/interrupts.h"
#include "platform/dos/programs.h"
#include "platform/machine/machine.h"
#include "platform/shell/shell_data.h"

namespace shell {

// The interpreter's way to DOS: each member one INT 21h through the vector, names and buffers
// in the interpreter's data segment, the answer as a value or a DOS error.
class DosCalls {
 public:
  DosCalls(machine::Machine& m, uint16_t dataSegment);

  ShellData& data() const { return m_.memory().At<ShellData>({segment_, 0}); }
  machine::Machine& machine() const { return m_; }

  // --- The console
  void Say(std::string_view text);  // function 02h, each "\n" as CR LF
  std::string ReadLine();           // function 0Ah
  // Function 40h to standard output: `count` bytes of the buffer.
  void Show(uint16_t count);

  // --- Files: handles and the transfer buffer
  dos::Result<uint16_t> Open(std::string_view path, uint8_t mode);
  dos::Result<uint16_t> Create(std::string_view path);
  dos::Result<uint16_t> Read(uint16_t handle, uint16_t count);   // into the buffer
  dos::Result<uint16_t> Write(uint16_t handle, uint16_t count);  // from the buffer
  void Close(uint16_t handle);
  bool IsDevice(uint16_t handle);  // IOCTL 4400h
  dos::Result<dos::search::PackedTime> FileTime(uint16_t handle);
  void SetFileTime(uint16_t handle, dos::search::PackedTime time);

  // --- Names and directories
  dos::Error Delete(std::string_view path);
  dos::Error Rename(std::string_view from, std::string_view to);
  dos::Error ChangeDirectory(std::string_view path);
  std::string CurrentDirectory();                            // "" for the root, else "DIR\SUB"
  dos::Result<std::string> Truename(std::string_view path);  // function 60h
  // Functions 4Eh and 4Fh, into data().found.
  dos::Error FindFirst(std::string_view pattern, uint8_t attributes);
  dos::Error FindNext();
  std::optional<uint64_t> FreeBytes();  // function 36h for the current drive

  // --- Programs
  // How a program that ran ended, as function 4Dh tells it.
  struct ProgramEnd {
    uint8_t code = 0;
    dos::ExitType type = dos::ExitType::Normal;
  };
  // Function 4B00h: runs the program at `path` with `tail` (as much as a tail holds) and waits
  // for its end; then function 4Dh. The error when it could not be started.
  dos::Result<ProgramEnd> RunProgram(std::string_view path, std::string_view tail);

  // --- Memory and the system
  uint16_t FirstMcb();          // function 52h: the word before the list of lists
  uint16_t LargestFreeBlock();  // function 48h asked for FFFFh paragraphs
  void Version(uint8_t& major, uint8_t& minor);

 private:
  machine::Registers Call(machine::Registers r);
  // Function 3Fh or 40h on the transfer buffer.
  dos::Result<uint16_t> Transfer(dos::DosFunction function, uint16_t handle, uint16_t count);
  // The registers of a call with DS:DX at a name put in `field`.
  machine::Registers WithName(char* field, std::string_view text);
  uint16_t Offset(const void* field) const;

  machine::Machine& m_;
  uint16_t segment_;
};

}  // namespace shell
