#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/dos/directory_search.h"
#include "platform/dos/dos_data.h"

namespace shell {

constexpr uint8_t LineMax = 128;
constexpr size_t PathBytes = 128;
constexpr size_t TransferBytes = 4096;  // what TYPE and COPY move with one read

#pragma pack(push, 1)
// The interpreter's data segment: whatever it hands DOS, or DOS hands back, lives here.
struct ShellData {
  uint8_t line[LineMax + 2];   // function 0Ah's buffer: size, count, text and CR
  char path[PathBytes];        // a name handed to DOS, zero-terminated
  char secondPath[PathBytes];  // the second name of a rename
  char answer[PathBytes];      // a name DOS gives back (47h, 60h)
  uint8_t tail[128];           // a program's tail: length, text, CR
  dos::ExecBlock block;
  dos::search::FoundEntry found;  // the interpreter's DTA
  uint8_t lastCode;               // the exit code of the last program
  uint8_t echoOff;                // ECHO OFF: no prompt
  uint8_t buffer[TransferBytes];
};
#pragma pack(pop)

}  // namespace shell
