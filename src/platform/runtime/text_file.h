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
// without CR LF still reads, and a CR that is the very last byte of the file ends its line.
// DOS's end-of-file mark is the 1Ah byte: the 1Ah bytes that nothing but 1Ah bytes follow to the
// end of the file are the end, however many there are and wherever they begin (alone on a line,
// or right behind a last line's text, as COPY CON leaves it). A 1Ah byte that anything else
// follows, a line end included, is data: a scrambled text may hold one, and every line written
// here ends in CR LF, so what is written reads back as it was. ReadLn takes up to the caller's
// capacity and skips the rest of the line. Reading at the end gives an empty line.
// AcceptLfLineEnds makes an LF alone end a line too (a file written on Unix); a CR LF still
// ends one.
//
// WriteLn adds CR LF; nothing marks the end of the file. Output to a device (the printer, the
// console) goes out at the end of every Write and WriteLn; output to a file when the buffer is
// full and at Close. WriteWhole goes out at once and whole or not at all. Append drops the end
// marks, so that what is added is read; EndLastLine ends a last line that has no line end, so
// that what is added starts a line of its own.
//
// Names: a name of up to 79 characters is used as it stands; a longer one is never cut into
// another file's name: every use of it fails with error 3 (path not found).
//
// The buffer is the record's own (TextBufferBytes); SetBuffer gives a closed file a bigger one
// elsewhere in guest memory (from the heap, say), so that reading a large file takes few DOS
// calls. Every operation is tested or untested (io_error.h); an operation in the wrong state
// fails with 102 (Reset, Rewrite or Append on a record never assigned), 103 (not open), 104
// (reading a file open for output) or 105 (writing a file open for input). While an error is
// pending, Eof says true, so a reading loop ends.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/runtime/io_error.h"
#include "platform/runtime/program.h"
#include "platform/runtime/runtime_state.h"
#include "platform/runtime/strings.h"

namespace rt {

constexpr uint16_t TextBufferBytes = 1024;
constexpr uint16_t MaxBufferBytes = 0xFFF0;  // a buffer stays addressable from one segment
constexpr uint16_t MinBufferBytes = 2;       // a CR LF

enum class TextMode : uint8_t { Unassigned = 0, Closed = 1, Input = 2, Output = 3 };
// How the last line read ended: at the end of the file, at CR LF, or at an LF alone.
enum class LineEnd : uint8_t { None = 0, CrLf = 1, Lf = 2 };

#pragma pack(push, 1)
struct TextFileRec {
  uint16_t handle;
  TextMode mode;
  uint8_t device;       // 1: an output device, written at the end of every Write
  uint8_t nameTooLong;  // the name assigned did not fit: `name` holds its end, for reports
  uint8_t lfLines;      // an LF alone ends a line too
  LineEnd lastLineEnd;  // of the last line read
  uint16_t bufferSize;
  uint16_t bufferPos;      // input: the next byte; output: the bytes waiting
  uint16_t bufferEnd;      // input: the end of what was read
  machine::FarPtr buffer;  // null: the record's own bytes
  char name[NameBytes];    // as assigned, zero-terminated
  uint8_t bytes[TextBufferBytes];
};
#pragma pack(pop)
static_assert(sizeof(TextFileRec) == 17 + NameBytes + TextBufferBytes);

// The DOS file attributes of a named file (INT 21h function 43h). These report the DOS error
// (0: done; 3 for a name too long to hold) and never stop the program or touch the pending error.
uint16_t GetFileAttributes(const Program& p, std::string_view name, uint16_t& attributes);
uint16_t SetFileAttributes(const Program& p, std::string_view name, uint16_t attributes);

class TextFile {
 public:
  TextFile(const Program& p, TextFileRec& rec);

  void Assign(std::string_view name);  // the file is closed; lines end at CR LF
  // Only while closed; a null buffer (a full heap) leaves the record's own.
  void SetBuffer(machine::FarPtr buffer, uint16_t size);

  // From now on an LF alone ends a line too (Assign turns it off again).
  void AcceptLfLineEnds(bool accept = true) { rec_.lfLines = accept; }

  void Reset(IoMode mode = Tested);    // open for reading from the start
  void Rewrite(IoMode mode = Tested);  // create anew, empty
  // Open for writing at the end, the end marks dropped. The file is opened for reading and
  // writing (its last bytes are read), so a file that can be appended to must be readable.
  void Append(IoMode mode = Tested);
  // A file open for output whose last line has no line end gets one: LF after a final CR, else
  // CR LF. Lines are told as the reader tells them (AcceptLfLineEnds included).
  void EndLastLine(IoMode mode = Tested);
  void Close(IoMode mode = Tested);
  // Close when open: whatever used the record last is finished (an append reaches the disk).
  void CloseIfOpen(IoMode mode = Tested) {
    if (IsOpen()) Close(mode);
  }
  // A file that Rewrite is making, closed without putting it in place: the file that stood
  // under its name stays as it was. Done also while an error is pending, which stays.
  void Drop();
  void Erase(IoMode mode = Tested);                             // delete the assigned file (closed)
  void Rename(std::string_view newName, IoMode mode = Tested);  // and assign the new name

  // A line into at most `capacity` characters; its length. A line whose CR LF lies in the buffer
  // is read here at once: no DOS call, so no error to finish. Anything else (a line across the
  // buffer's end, an LF alone that ends lines, the end, a pending error) goes the general way.
  size_t ReadLine(char* out, size_t capacity, IoMode mode = Tested) {
    if (io_.pending == 0 && rec_.mode == TextMode::Input && !rec_.lfLines &&
        rec_.bufferEnd - rec_.bufferPos >= 2) {
      const uint8_t* from = Bytes() + rec_.bufferPos;
      size_t n = size_t(rec_.bufferEnd - rec_.bufferPos);
      const uint8_t* cr = FindCarriageReturn(from, n - 1);
      if (cr && cr[1] == LineFeed) {
        size_t count = size_t(cr - from);
        size_t kept = count < capacity ? count : capacity;
        CopyShort(out, from, kept);
        rec_.bufferPos = uint16_t(rec_.bufferPos + count + 2);
        rec_.lastLineEnd = LineEnd::CrLf;
        return kept;
      }
    }
    return ReadLineGeneral(out, capacity, mode);
  }
  // Two lines, as two ReadLn would read them, when both lie whole in the buffer, each ended by
  // CR LF: the checks and the buffer's place are looked at once for the pair. False, and nothing
  // read, otherwise.
  template <size_t N, size_t M>
  bool ReadTwoLinesHere(Str<N>& first, Str<M>& second) {
    if (io_.pending != 0 || rec_.mode != TextMode::Input || rec_.lfLines) return false;
    const size_t end = rec_.bufferEnd;
    if (end - rec_.bufferPos < 4) return false;  // two lines take two bytes each at the least
    const uint8_t* bytes = Bytes();
    const uint8_t* from = bytes + rec_.bufferPos;
    const uint8_t* cr = FindCarriageReturn(from, size_t(bytes + end - from) - 1);
    if (!cr || cr[1] != LineFeed) return false;
    const uint8_t* secondFrom = cr + 2;
    const size_t left = size_t(bytes + end - secondFrom);
    if (left < 2) return false;
    const uint8_t* secondCr = FindCarriageReturn(secondFrom, left - 1);
    if (!secondCr || secondCr[1] != LineFeed) return false;
    size_t count = size_t(cr - from);
    first.length = uint8_t(count < N ? count : N);
    CopyShort(first.chars, from, first.length);
    count = size_t(secondCr - secondFrom);
    second.length = uint8_t(count < M ? count : M);
    CopyShort(second.chars, secondFrom, second.length);
    rec_.bufferPos = uint16_t(secondCr + 2 - bytes);
    rec_.lastLineEnd = LineEnd::CrLf;
    return true;
  }
  // Passes over groups of `lines` lines without reading them anywhere, one group after another
  // while the whole group lies in the buffer (each line ended by CR LF) and a byte that is no end
  // mark follows it: lines that cannot be the file's last. How many groups; none, and nothing
  // moved, when the first does not qualify (or with an error pending).
  uint32_t PassOverGroupsBeforeTheLast(int lines) {
    if (io_.pending != 0 || rec_.mode != TextMode::Input || rec_.lfLines) return 0;
    const uint8_t* bytes = Bytes();
    const size_t end = rec_.bufferEnd;
    const size_t limit = end == 0 ? 0 : end - 1;  // a CR from here on has no byte after it
    size_t at = rec_.bufferPos;                   // where the search for line ends goes on
    size_t passed = at;                           // behind the last group passed over
    uint32_t groups = 0;
    int line = 0;  // lines of the group under way found so far
#if defined(__SSE2__)
    // A run of 64 bytes in which every CR has its LF behind it, and no end mark stands where a
    // group could end: every CR of it ends a line, so they are counted all at once.
    while (end - at >= LineRun + 2) {
      uint64_t crs = 0;
      int count = 0;
      if (!CleanRun(bytes + at, crs, count)) break;
      if (line + count >= lines) {
        int need = lines - line;  // the CRs that end the group under way
        int more = (count - need) / lines;
        groups += uint32_t(1 + more);
        line = (count - need) % lines;
        // The CR that ends the last whole group of the run, found from the top: the CRs of the
        // group begun after it are dropped.
        for (int k = line; k > 0; --k) crs &= ~(uint64_t(1) << (63 - __builtin_clzll(crs)));
        passed = at + size_t(63 - __builtin_clzll(crs)) + 2;
      } else {
        line += count;
      }
      at += LineRun;
    }
#endif
    CarriageReturns returns(bytes, at, end, limit);
    for (;;) {
      size_t cr = returns.Next();
      if (cr == CarriageReturns::None || bytes[cr + 1] != LineFeed) break;
      if (++line < lines) continue;
      line = 0;
      size_t next = cr + 2;
      if (next >= end || bytes[next] == EndMark) break;  // what follows might be end marks alone
      passed = next;
      ++groups;
    }
    if (groups > 0) {
      rec_.bufferPos = uint16_t(passed);
      rec_.lastLineEnd = LineEnd::CrLf;
    }
    return groups;
  }
  template <size_t N>
  void ReadLn(Str<N>& line, IoMode mode = Tested) {
    line.length = uint8_t(ReadLine(line.chars, N, mode));
  }
  std::string ReadLn(size_t capacity = 255, IoMode mode = Tested);
  std::string ReadWholeLn(IoMode mode = Tested);  // a line of any length
  void SkipLine(IoMode mode = Tested) {
    ReadLine(nullptr, 0, mode);
  }
  // None for a last line the file cut short (and for a read at the end).
  LineEnd LastLineEnd() const {
    return rec_.lastLineEnd;
  }

  void Write(std::string_view text, IoMode mode = Tested);
  void WriteLn(std::string_view text = {}, IoMode mode = Tested);
  // The buffered output, then `text`, written out at once. On a failure or a short write (a full
  // disk) the file is cut back to its length before `text` and the error is the operation's.
  void WriteWhole(std::string_view text, IoMode mode = Tested);
  bool Eof(IoMode mode = Tested) {
    // An unread byte that is no end mark is text still to come.
    if (io_.pending == 0 && rec_.mode == TextMode::Input && rec_.bufferPos < rec_.bufferEnd &&
        Bytes()[rec_.bufferPos] != EndMark)
      return false;
    return EofGeneral(mode);
  }
  // The file's length in bytes, buffered output included (a file open for output flushes it).
  uint32_t FileSize(IoMode mode = Tested);

  std::string_view Name() const;
  bool IsOpen() const {
    return rec_.mode == TextMode::Input || rec_.mode == TextMode::Output;
  }
  bool IsOpenForOutput() const {
    return rec_.mode == TextMode::Output;
  }

 private:
  static constexpr uint8_t CarriageReturn = 0x0D;
  static constexpr uint8_t LineFeed = 0x0A;
  static constexpr uint8_t EndMark = 0x1A;  // DOS's end of a text

  // The first CR of the `n` bytes at `from`, or null. A line is short, and a call of the
  // library's search costs more than the line: its first bytes are looked at here, 16 at a
  // time, never past the `n`.
  static const uint8_t* FindCarriageReturn(const uint8_t* from, size_t n) {
#if defined(__SSE2__)
    constexpr size_t Block = 16;
    constexpr size_t BlocksHere = 6;  // a line of the longest the programs keep, and its CR
    const __m128i cr = _mm_set1_epi8(char(CarriageReturn));
    for (size_t blocks = 0; blocks < BlocksHere && n >= Block; ++blocks, from += Block, n -= Block) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
      if (unsigned found = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr))))
        return from + __builtin_ctz(found);
    }
#endif
    return static_cast<const uint8_t*>(std::memchr(from, CarriageReturn, n));
  }
#if defined(__SSE2__)
  static constexpr size_t LineRun = 64;
  // Whether every CR of the 64 bytes at `from` has an LF behind it and no end mark stands from
  // the third byte to two bytes past them; then which bytes are CRs, the first in the lowest
  // bit, and how many.
  static bool CleanRun(const uint8_t* from, uint64_t& crs, int& count) {
    const __m128i cr = _mm_set1_epi8(char(CarriageReturn));
    const __m128i lf = _mm_set1_epi8(char(LineFeed));
    const __m128i mark = _mm_set1_epi8(char(EndMark));
    auto at = [from](size_t offset) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + offset));
    };
    __m128i c0 = _mm_cmpeq_epi8(at(0), cr), c1 = _mm_cmpeq_epi8(at(16), cr);
    __m128i c2 = _mm_cmpeq_epi8(at(32), cr), c3 = _mm_cmpeq_epi8(at(48), cr);
    __m128i bad = _mm_or_si128(_mm_andnot_si128(_mm_cmpeq_epi8(at(1), lf), c0),
                               _mm_andnot_si128(_mm_cmpeq_epi8(at(17), lf), c1));
    bad = _mm_or_si128(bad, _mm_andnot_si128(_mm_cmpeq_epi8(at(33), lf), c2));
    bad = _mm_or_si128(bad, _mm_andnot_si128(_mm_cmpeq_epi8(at(49), lf), c3));
    bad = _mm_or_si128(bad, _mm_or_si128(_mm_cmpeq_epi8(at(2), mark), _mm_cmpeq_epi8(at(18), mark)));
    bad = _mm_or_si128(bad, _mm_or_si128(_mm_cmpeq_epi8(at(34), mark), _mm_cmpeq_epi8(at(50), mark)));
    if (_mm_movemask_epi8(bad) != 0) return false;
    crs = uint64_t(uint16_t(_mm_movemask_epi8(c0))) | uint64_t(uint16_t(_mm_movemask_epi8(c1))) << 16 |
          uint64_t(uint16_t(_mm_movemask_epi8(c2))) << 32 | uint64_t(uint16_t(_mm_movemask_epi8(c3))) << 48;
    // Each CR byte is all ones, minus one: taken from zero, the four give the count in bytes,
    // summed across by the difference from zero.
    __m128i ones =
        _mm_sub_epi8(_mm_sub_epi8(_mm_setzero_si128(), c0), _mm_add_epi8(c1, _mm_add_epi8(c2, c3)));
    __m128i sums = _mm_sad_epu8(ones, _mm_setzero_si128());
    count = _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    return true;
  }
#endif
  // The CRs of the bytes from `from` up to `limit`, one after another, from 16-byte blocks read
  // whole while they lie within `end`, and then from the library's search.
  class CarriageReturns {
   public:
    static constexpr size_t None = ~size_t(0);
    CarriageReturns(const uint8_t* bytes, size_t from, size_t end, size_t limit)
        : bytes_(bytes), next_(from), end_(end), limit_(limit) {}
    size_t Next() {
#if defined(__SSE2__)
      constexpr size_t Block = 16;
      const __m128i cr = _mm_set1_epi8(char(CarriageReturn));
      while (mask_ == 0) {
        if (next_ >= limit_) return None;
        if (end_ - next_ < Block) return NextBySearch();
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes_ + next_));
        mask_ = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr)));
        maskAt_ = next_;
        next_ += Block;
      }
      size_t at = maskAt_ + size_t(__builtin_ctz(mask_));
      mask_ &= mask_ - 1;
      return at < limit_ ? at : None;
#else
      return NextBySearch();
#endif
    }

   private:
    size_t NextBySearch() {
      if (next_ >= limit_) return None;
      const void* found = std::memchr(bytes_ + next_, CarriageReturn, limit_ - next_);
      if (!found) return None;
      size_t at = size_t(static_cast<const uint8_t*>(found) - bytes_);
      next_ = at + 1;
      return at;
    }
    const uint8_t* bytes_;
    size_t next_;
    size_t end_;
    size_t limit_;
    unsigned mask_ = 0;
    size_t maskAt_ = 0;
  };
  // `count` bytes of a line, a short one in a few moves of fixed size that may overlap, so that
  // nothing is written past the `count`; a longer one by the library's copy.
  static void CopyShort(char* out, const uint8_t* from, size_t count) {
    if (count > 32) {
      CopyOut(out, from, count);
    } else if (count >= 16) {
      std::memcpy(out, from, 16);
      std::memcpy(out + count - 16, from + count - 16, 16);
    } else if (count >= 8) {
      std::memcpy(out, from, 8);
      std::memcpy(out + count - 8, from + count - 8, 8);
    } else if (count >= 4) {
      std::memcpy(out, from, 4);
      std::memcpy(out + count - 4, from + count - 4, 4);
    } else {
      for (size_t i = 0; i < count; ++i) out[i] = char(from[i]);
    }
  }
  // The library's copy, out of line: given a copy of a length it knows to be short, the compiler
  // makes a string move of it, which is slow to start.
  static void CopyOut(char* out, const uint8_t* from, size_t count);
  size_t ReadLineGeneral(char* out, size_t capacity, IoMode mode);
  bool EofGeneral(IoMode mode);
  bool Start(IoMode mode);  // false when an error is pending: nothing is to be done
  bool Require(TextMode wanted, IoMode mode);
  bool Open(uint16_t function, uint8_t access, TextMode to, bool toEnd);  // false: failed, pending
  bool CloseHandle();
  // A DOS read or write (function) of `count` bytes at offset `at` of the buffer: the DOS error
  // (0: done), and in `done` the bytes moved.
  uint16_t Transfer(uint8_t function, uint16_t at, uint16_t count, uint16_t& done);
  bool Seek(uint8_t origin, int32_t offset, uint32_t& at);  // false: failed, pending
  bool PutWhole(std::string_view text);                     // false: failed, pending
  bool CutAt(uint32_t size);                                // false: failed, pending
  struct Tail {
    uint32_t size = 0;
    uint8_t bytes[2] = {};  // the last `count` bytes of the file
    uint16_t count = 0;
    uint8_t FromEnd(uint32_t k) const { return bytes[count - k]; }  // k = 1: the last byte
    bool EndsALine(bool lfLines) const;
  };
  bool ReadTail(Tail& t);  // false: failed, pending
  // The file's size and the count of end marks it ends in; the position is left at the end.
  bool CountEndMarks(uint32_t& size, uint32_t& marks);  // false: failed, pending
  // Whether nothing but end marks (or nothing at all) follows the first `skip` unread bytes to
  // the end of the file. Reading on to tell keeps what was unread unread.
  bool OnlyEndMarksAfter(size_t skip);
  bool LookPastEndMarks(uint16_t from);
  template <typename Take>
  size_t ScanLine(Take take);
  size_t ScanLineInto(char* out, size_t capacity);  // the general way: the bytes kept
  uint32_t RecordLinear() const;                    // where the record lies in guest memory
  uint32_t BufferLinear() const;
  machine::FarPtr BufferAt(uint16_t offset) const;
  // The buffer's bytes in host memory, looked up again only when the record's buffer changed.
  uint8_t* Bytes() const {
    if (bytes_ == nullptr || !(rec_.buffer == bytesOf_) || rec_.bufferSize != bytesSize_) FindBytes();
    return bytes_;
  }
  void FindBytes() const;
  bool Fill();   // keeps what is unread; false at the end (or on a failure, now pending)
  bool Flush();  // false on a failure, now pending
  void Put(std::string_view text);
  machine::FarPtr NameAt() const;
  void Fail(uint16_t code);

  Program p_;
  TextFileRec& rec_;
  // Found once for as long as this view is kept (a pass over a file keeps one): the pending
  // error, which every operation looks at, and where the buffer lies.
  const IoState& io_;  // packed: its pending error is read through it, never bound alone
  mutable uint8_t* bytes_ = nullptr;
  mutable machine::FarPtr bytesOf_;
  mutable uint16_t bytesSize_ = 0;
};

}  // namespace rt
