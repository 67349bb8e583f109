#pragma once
// Text files over DOS handles, through INT 21h by the vector.
//
// A file's record, TextFileRec, is a guest structure the program keeps in its data segment (or
// anywhere in guest memory); TextFile is a view of one record, made wherever it is needed:
//
//   rt::TextFile f(program, data.eventFile);
//   f.Assign("c:\\comevent");
//   f.Reset();                          // tested: a failure stops the program
//   f.ReadLn(data.dateBuffer, rt::Untested);
//   while (!f.Eof()) ...
//
// Lines end at CR LF. A lone LF, a lone CR and a 1Ah byte inside a line are data. A last line
// without CR LF still reads, and a CR that is the very last byte of the file ends its line. One
// 1Ah byte alone at the start of a line at the very end of the file is DOS's end-of-file mark
// and reads as the end. ReadLn takes up to the caller's capacity and skips the rest of the line.
// Reading at the end gives an empty line.
//
// WriteLn adds CR LF; nothing marks the end of the file. Output to a device (the printer, the
// console) goes out at the end of every Write and WriteLn; output to a file when the buffer is
// full and at Close.
//
// The buffer is the record's own (TextBufferBytes); SetBuffer gives a closed file a bigger one
// elsewhere in guest memory (from the heap, say), so that reading a large file takes few DOS
// calls. Every operation is tested or untested (io_error.h); an operation in the wrong state
// fails with 102 (Reset, Rewrite or Append on a record never assigned), 103 (not open), 104
// (reading a file open for output) or 105 (writing a file open for input). While an error is
// pending, Eof says true, so a reading loop ends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/io_error.h"
#include "platform/runtime/program.h"
#include "platform/runtime/runtime_state.h"
#include "platform/runtime/strings.h"

namespace rt {

constexpr uint16_t TextBufferBytes = 1024;
constexpr uint16_t MaxBufferBytes = 0xFFF0;  // a buffer stays addressable from one segment

enum class TextMode : uint8_t { Unassigned = 0, Closed = 1, Input = 2, Output = 3 };

#pragma pack(push, 1)
struct TextFileRec {
  uint16_t handle;
  TextMode mode;
  uint8_t device;  // 1: an output device, written at the end of every Write
  uint16_t bufferSize;
  uint16_t bufferPos;  // input: the next byte; output: the bytes waiting
  uint16_t bufferEnd;  // input: the end of what was read
  machine::FarPtr buffer;  // null: the record's own bytes
  char name[NameBytes];    // as assigned, zero-terminated
  uint8_t bytes[TextBufferBytes];
};
#pragma pack(pop)
static_assert(sizeof(TextFileRec) == 14 + NameBytes + TextBufferBytes);

// The DOS file attributes of a named file (INT 21h function 43h). These report the DOS error
// (0: done) and never stop the program or touch the pending error.
uint16_t GetFileAttributes(const Program& p, std::string_view name, uint16_t& attributes);
uint16_t SetFileAttributes(const Program& p, std::string_view name, uint16_t attributes);

class TextFile {
 public:
  TextFile(const Program& p, TextFileRec& rec);

  void Assign(std::string_view name);  // cut to 79 characters; the file is closed
  // Only while closed; a null buffer (a full heap) leaves the record's own.
  void SetBuffer(machine::FarPtr buffer, uint16_t size);

  void Reset(IoMode mode = Tested);    // open for reading from the start
  void Rewrite(IoMode mode = Tested);  // create anew, empty
  void Append(IoMode mode = Tested);   // open for writing at the end
  void Close(IoMode mode = Tested);
  // Close when open: whatever used the record last is finished (an append reaches the disk).
  void CloseIfOpen(IoMode mode = Tested) {
    if (IsOpen()) Close(mode);
  }
  void Erase(IoMode mode = Tested);    // delete the assigned file (closed)
  void Rename(std::string_view newName, IoMode mode = Tested);  // and assign the new name

  // A line into at most `capacity` characters; its length.
  size_t ReadLine(char* out, size_t capacity, IoMode mode = Tested);
  template <size_t N>
  void ReadLn(Str<N>& line, IoMode mode = Tested) {
    char text[N];
    line = std::string_view(text, ReadLine(text, N, mode));
  }
  std::string ReadLn(size_t capacity = 255, IoMode mode = Tested);
  void SkipLine(IoMode mode = Tested) { ReadLine(nullptr, 0, mode); }

  void Write(std::string_view text, IoMode mode = Tested);
  void WriteLn(std::string_view text = {}, IoMode mode = Tested);
  bool Eof(IoMode mode = Tested);

  std::string_view Name() const;
  bool IsOpen() const { return rec_.mode == TextMode::Input || rec_.mode == TextMode::Output; }

 private:
  bool Start(IoMode mode);  // false when an error is pending: nothing is to be done
  bool Require(TextMode wanted, IoMode mode);
  void Open(uint16_t function, uint8_t access, TextMode to, bool toEnd, IoMode mode);
  bool CloseHandle();
  uint32_t BufferLinear() const;
  machine::FarPtr BufferAt(uint16_t offset) const;
  uint8_t* Bytes() const;
  bool Fill();   // keeps what is unread; false at the end (or on a failure, now pending)
  bool Flush();  // false on a failure, now pending
  bool AtEndMark();
  void Put(std::string_view text);
  machine::FarPtr NameAt() const;
  void Fail(uint16_t code);

  Program p_;
  TextFileRec& rec_;
  machine::FarPtr at_;  // the record in guest memory
};

}  // namespace rt
