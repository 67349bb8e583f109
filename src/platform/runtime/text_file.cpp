#include "platform/runtime/text_file.h"

#include <algorithm>
#include <cstring>

#include "platform/runtime/interrupts.h"

namespace rt {

namespace {

using machine::FarPtr;
using machine::Registers;

using dos_fn::FromEnd;
using dos_fn::FromHere;
using dos_fn::FromStart;

// Going back from the end of a file for its end marks, this many bytes a read: a file ends in
// a line end, or in a few marks.
constexpr uint16_t EndMarkStep = 128;

// Of the `n` bytes at `from`, how many are 1Ah bytes before the first other one, and after the
// last other one.
size_t LeadingEndMarks(const uint8_t* from, size_t n, uint8_t mark) {
  size_t i = 0;
  while (i < n && from[i] == mark) ++i;
  return i;
}
size_t TrailingEndMarks(const uint8_t* from, size_t n, uint8_t mark) {
  size_t i = 0;
  while (i < n && from[n - 1 - i] == mark) ++i;
  return i;
}

bool NameFits(std::string_view name) {
  return name.size() < size_t(NameBytes);
}

// Only for a name that fits.
FarPtr ScratchName(const Program& p, std::string_view name) {
  IoState& io = p.runtime().io;
  HoldName(io.scratch, name);
  return p.AddressOf(io.scratch);
}

}  // namespace

uint16_t GetFileAttributes(const Program& p, std::string_view name, uint16_t& attributes) {
  if (!NameFits(name)) return io::PathNotFound;
  FarPtr at = ScratchName(p, name);
  Registers r;
  r.ax = Ax(dos_fn::Attributes, dos_fn::GetAttributes);
  r.ds = at.seg;
  r.dx = at.off;
  uint16_t code = CallDos(p, r);
  if (code == 0) attributes = r.cx;
  return code;
}

uint16_t SetFileAttributes(const Program& p, std::string_view name, uint16_t attributes) {
  if (!NameFits(name)) return io::PathNotFound;
  FarPtr at = ScratchName(p, name);
  Registers r;
  r.ax = Ax(dos_fn::Attributes, dos_fn::SetAttributes);
  r.cx = attributes;
  r.ds = at.seg;
  r.dx = at.off;
  return CallDos(p, r);
}

TextFile::TextFile(const Program& p, TextFileRec& rec) : p_(p), rec_(rec), io_(p.runtime().io) {}

void TextFile::FindBytes() const {
  bytesOf_ = rec_.buffer;
  bytesSize_ = rec_.bufferSize;
  bytes_ = rec_.buffer.IsNull() ? rec_.bytes : p_.memory().Data(rec_.buffer.Linear(), rec_.bufferSize);
}

uint32_t TextFile::RecordLinear() const {
  return p_.AddressOf(&rec_).Linear();
}

std::string_view TextFile::Name() const {
  return {rec_.name, strnlen(rec_.name, NameBytes)};
}

FarPtr TextFile::NameAt() const {
  return FarPtr::FromLinear(RecordLinear() + offsetof(TextFileRec, name));
}

uint32_t TextFile::BufferLinear() const {
  return rec_.buffer.IsNull() ? RecordLinear() + offsetof(TextFileRec, bytes) : rec_.buffer.Linear();
}

FarPtr TextFile::BufferAt(uint16_t offset) const {
  return FarPtr::FromLinear(BufferLinear()) + offset;
}

void TextFile::Fail(uint16_t code) {
  SetIoError(p_, code, Name());
}

void TextFile::Assign(std::string_view name) {
  HoldName(rec_.name, name);
  rec_.nameTooLong = !NameFits(name);
  rec_.handle = 0;
  rec_.mode = TextMode::Closed;
  rec_.device = 0;
  rec_.lfLines = 0;
  rec_.lastLineEnd = LineEnd::None;
  rec_.bufferSize = TextBufferBytes;
  rec_.bufferPos = rec_.bufferEnd = 0;
  rec_.buffer = {};
}

void TextFile::SetBuffer(FarPtr buffer, uint16_t size) {
  // A heap that had no room changes nothing; nor does a buffer too small to hold a line end.
  if (IsOpen() || buffer.IsNull() || size < MinBufferBytes) return;
  rec_.buffer = buffer;
  rec_.bufferSize = std::min(size, MaxBufferBytes);
}

bool TextFile::Start(IoMode mode) {
  if (!IoPending(p_)) return true;
  FinishIo(p_, mode);
  return false;
}

bool TextFile::Require(TextMode wanted, IoMode mode) {
  if (rec_.mode == wanted) return true;
  if (wanted == TextMode::Input) {
    Fail(rec_.mode == TextMode::Output ? io::NotOpenForInput : io::NotOpen);
  } else {
    Fail(rec_.mode == TextMode::Input ? io::NotOpenForOutput : io::NotOpen);
  }
  FinishIo(p_, mode);
  return false;
}

bool TextFile::Open(uint16_t function, uint8_t access, TextMode to, bool toEnd) {
  if (rec_.mode == TextMode::Unassigned) {
    Fail(io::NotAssigned);
    return false;
  }
  if (IsOpen()) CloseHandle();
  if (IoPending(p_)) return false;
  if (rec_.nameTooLong) {
    Fail(io::PathNotFound);
    return false;
  }
  FarPtr name = NameAt();
  Registers r;
  r.ah(uint8_t(function));
  r.al(access);
  r.cx = 0;  // a new file: no attributes (DOS adds archive)
  r.ds = name.seg;
  r.dx = name.off;
  if (uint16_t code = CallDos(p_, r)) {
    Fail(code);
    return false;
  }
  rec_.handle = r.ax;
  rec_.mode = to;
  rec_.bufferPos = rec_.bufferEnd = 0;
  rec_.device = 0;
  rec_.lastLineEnd = LineEnd::None;
  if (to == TextMode::Output) {
    Registers info;
    info.ax = Ax(dos_fn::Ioctl, dos_fn::DeviceInfo);
    info.bx = rec_.handle;
    if (CallDos(p_, info) == 0 && (info.dx & dos_fn::IsDevice)) rec_.device = 1;
  }
  uint32_t end = 0;
  return !toEnd || Seek(FromEnd, 0, end);
}

bool TextFile::Seek(uint8_t origin, int32_t offset, uint32_t& at) {
  Registers r;
  r.ah(dos_fn::Seek);
  r.al(origin);
  r.bx = rec_.handle;
  r.cx = uint16_t(uint32_t(offset) >> 16);
  r.dx = uint16_t(offset);
  if (uint16_t code = CallDos(p_, r)) {
    Fail(code);
    return false;
  }
  at = uint32_t(r.dx) << 16 | r.ax;
  return true;
}

void TextFile::Reset(IoMode mode) {
  if (!Start(mode)) return;
  Open(dos_fn::Open, dos_fn::ReadAccess, TextMode::Input, false);
  FinishIo(p_, mode);
}

void TextFile::Rewrite(IoMode mode) {
  if (!Start(mode)) return;
  Open(dos_fn::Create, 0, TextMode::Output, false);
  FinishIo(p_, mode);
}

void TextFile::Append(IoMode mode) {
  if (!Start(mode)) return;
  if (Open(dos_fn::Open, dos_fn::ReadWriteAccess, TextMode::Output, true) && !rec_.device) {
    uint32_t size = 0, marks = 0;
    if (CountEndMarks(size, marks) && marks > 0) CutAt(size - marks);
  }
  FinishIo(p_, mode);
}

void TextFile::EndLastLine(IoMode mode) {
  if (!Start(mode) || !Require(TextMode::Output, mode)) return;
  Tail t;
  if (!rec_.device && Flush() && ReadTail(t) && !t.EndsALine(rec_.lfLines)) {
    PutWhole(t.FromEnd(1) == CarriageReturn ? "\n" : "\r\n");
  }
  FinishIo(p_, mode);
}

// Whether the file ends where the reader ends a line (CR LF, or also an LF alone), or is
// nothing at all.
bool TextFile::Tail::EndsALine(bool lfLines) const {
  if (size == 0) return true;
  if (FromEnd(1) != LineFeed) return false;
  return lfLines || (size >= 2 && FromEnd(2) == CarriageReturn);
}

// The file's size and last bytes; the position is left at the end.
bool TextFile::ReadTail(Tail& t) {
  if (!Seek(FromEnd, 0, t.size)) return false;
  t.count = uint16_t(std::min<uint32_t>(t.size, sizeof t.bytes));
  if (t.count == 0) return true;
  uint32_t at = 0;
  if (!Seek(FromStart, int32_t(t.size - t.count), at)) return false;
  uint16_t read = 0;
  uint16_t code = Transfer(dos_fn::Read, 0, t.count, read);
  if (code == 0 && read != t.count) code = io::DiskReadError;
  if (code) {
    Fail(code);
    return false;
  }
  std::memcpy(t.bytes, Bytes(), t.count);
  return true;
}

// Read back from the end through the buffer, which holds no output yet, a step at a time until
// a byte that is no mark.
bool TextFile::CountEndMarks(uint32_t& size, uint32_t& marks) {
  marks = 0;
  if (!Seek(FromEnd, 0, size)) return false;
  const uint16_t bufferSize = rec_.bufferSize;  // a copy: the record is packed
  const uint16_t step = std::min(EndMarkStep, bufferSize);
  while (marks < size) {
    uint16_t count = uint16_t(std::min<uint32_t>(size - marks, step));
    uint32_t at = 0;
    if (!Seek(FromStart, int32_t(size - marks - count), at)) return false;
    uint16_t read = 0;
    uint16_t code = Transfer(dos_fn::Read, 0, count, read);
    if (code == 0 && read != count) code = io::DiskReadError;
    if (code) {
      Fail(code);
      return false;
    }
    size_t run = TrailingEndMarks(Bytes(), count, EndMark);
    marks += uint32_t(run);
    if (run < count) break;
  }
  uint32_t end = 0;
  return Seek(FromEnd, 0, end);
}

uint16_t TextFile::Transfer(uint8_t function, uint16_t at, uint16_t count, uint16_t& done) {
  FarPtr buffer = BufferAt(at);
  Registers r;
  r.ah(function);
  r.bx = rec_.handle;
  r.cx = count;
  r.ds = buffer.seg;
  r.dx = buffer.off;
  uint16_t code = CallDos(p_, r);
  done = code == 0 ? r.ax : 0;
  return code;
}

bool TextFile::Flush() {
  if (rec_.bufferPos == 0) return true;
  uint16_t written = 0;
  uint16_t code = Transfer(dos_fn::Write, 0, rec_.bufferPos, written);
  if (code == 0 && written < rec_.bufferPos) code = io::DiskWriteError;  // the disk is full
  rec_.bufferPos = 0;
  if (code) Fail(code);
  return code == 0;
}

bool TextFile::CloseHandle() {
  if (rec_.mode == TextMode::Output) Flush();
  Registers r;
  r.ah(dos_fn::Close);
  r.bx = rec_.handle;
  uint16_t code = CallDos(p_, r);
  rec_.mode = TextMode::Closed;
  rec_.bufferPos = rec_.bufferEnd = 0;
  if (code) Fail(code);
  return code == 0;
}

void TextFile::Close(IoMode mode) {
  if (!Start(mode)) return;
  if (!IsOpen()) {
    Fail(io::NotOpen);
  } else {
    CloseHandle();
  }
  FinishIo(p_, mode);
}

void TextFile::Drop() {
  if (!IsOpen()) return;
  Registers r;
  r.ah(dos_fn::Drop);
  r.bx = rec_.handle;
  CallDos(p_, r);
  rec_.mode = TextMode::Closed;
  rec_.bufferPos = rec_.bufferEnd = 0;
}

void TextFile::Erase(IoMode mode) {
  if (!Start(mode)) return;
  if (rec_.mode == TextMode::Unassigned) {
    Fail(io::NotAssigned);
  } else if (rec_.nameTooLong) {
    Fail(io::PathNotFound);
  } else {
    FarPtr name = NameAt();
    Registers r;
    r.ah(dos_fn::Delete);
    r.ds = name.seg;
    r.dx = name.off;
    if (uint16_t code = CallDos(p_, r)) Fail(code);
  }
  FinishIo(p_, mode);
}

void TextFile::Rename(std::string_view newName, IoMode mode) {
  if (!Start(mode)) return;
  if (rec_.mode == TextMode::Unassigned) {
    Fail(io::NotAssigned);
  } else if (rec_.nameTooLong || !NameFits(newName)) {
    Fail(io::PathNotFound);
  } else {
    FarPtr name = NameAt();
    FarPtr target = ScratchName(p_, newName);
    Registers r;
    r.ah(dos_fn::Rename);
    r.ds = name.seg;
    r.dx = name.off;
    r.es = target.seg;
    r.di = target.off;
    if (uint16_t code = CallDos(p_, r)) {
      Fail(code);
    } else {
      HoldName(rec_.name, newName);
    }
  }
  FinishIo(p_, mode);
}

bool TextFile::Fill() {
  uint8_t* bytes = Bytes();
  uint16_t keep = uint16_t(rec_.bufferEnd - rec_.bufferPos);
  if (rec_.bufferPos > 0) {
    std::memmove(bytes, bytes + rec_.bufferPos, keep);
    rec_.bufferPos = 0;
    rec_.bufferEnd = keep;
  }
  uint16_t room = uint16_t(rec_.bufferSize - rec_.bufferEnd);
  if (room == 0) return true;
  uint16_t read = 0;
  if (uint16_t code = Transfer(dos_fn::Read, rec_.bufferEnd, room, read)) {
    Fail(code);
    return false;
  }
  rec_.bufferEnd = uint16_t(rec_.bufferEnd + read);
  return read > 0;
}

// The unread bytes after the first `skip` are end marks up to the buffer's end, or there are
// none: more of the file is read behind them until a byte that is no mark, or the end.
bool TextFile::OnlyEndMarksAfter(size_t skip) {
  size_t at = rec_.bufferPos + skip;
  for (;;) {
    at += LeadingEndMarks(Bytes() + at, rec_.bufferEnd - at, EndMark);
    if (at < rec_.bufferEnd) return false;
    if (rec_.bufferPos == 0 && rec_.bufferEnd == rec_.bufferSize) return LookPastEndMarks(uint16_t(skip));
    size_t moved = rec_.bufferPos;  // Fill moves what is unread to the buffer's start
    if (!Fill()) return true;       // the end (or a failed read, pending: the reading ends there)
    at -= moved;
  }
}

// A buffer full of unread bytes, end marks from `from` on: what follows them is read over those
// marks. Anything but marks up to the end of the file, and the marks are put back and the
// file's position with them, so that they are read as they were.
bool TextFile::LookPastEndMarks(uint16_t from) {
  if (from >= rec_.bufferSize) return false;
  uint32_t resume = 0;
  if (!Seek(FromHere, 0, resume)) return true;
  const uint16_t room = uint16_t(rec_.bufferSize - from);
  for (;;) {
    uint16_t read = 0;
    if (uint16_t code = Transfer(dos_fn::Read, from, room, read)) {
      Fail(code);
      return true;
    }
    if (read == 0) return true;  // the buffer still holds marks alone
    if (LeadingEndMarks(Bytes() + from, read, EndMark) < read) break;
  }
  std::memset(Bytes() + from, EndMark, room);
  uint32_t at = 0;
  Seek(FromStart, int32_t(resume), at);
  return false;
}

// One line, its bytes handed to take(from, count) as they are found; a CR that turns out to be
// data is handed over on its own, and so are end marks that turn out to be data.
template <typename Take>
size_t TextFile::ScanLine(Take take) {
  size_t length = 0;
  rec_.lastLineEnd = LineEnd::None;
  for (;;) {
    if (rec_.bufferPos == rec_.bufferEnd && !Fill()) break;
    const uint8_t* from = Bytes() + rec_.bufferPos;
    size_t n = size_t(rec_.bufferEnd - rec_.bufferPos);
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(from, CarriageReturn, n));
    if (rec_.lfLines) {
      const auto* lf = static_cast<const uint8_t*>(std::memchr(from, LineFeed, end ? size_t(end - from) : n));
      if (lf) end = lf;
    }
    size_t count = end ? size_t(end - from) : n;
    // Marks up to the buffer's end may be the end of the file: kept back until it is known.
    size_t marks = end ? 0 : TrailingEndMarks(from, count, EndMark);
    count -= marks;
    if (count) take(from, count);
    length += count;
    rec_.bufferPos = uint16_t(rec_.bufferPos + count);
    if (marks) {
      if (OnlyEndMarksAfter(0)) {
        rec_.bufferPos = rec_.bufferEnd;
        break;
      }
      // Text follows them: they are the line's.
      from = Bytes() + rec_.bufferPos;
      marks = LeadingEndMarks(from, size_t(rec_.bufferEnd - rec_.bufferPos), EndMark);
      take(from, marks);
      length += marks;
      rec_.bufferPos = uint16_t(rec_.bufferPos + marks);
      continue;
    }
    if (!end) continue;
    if (*end == LineFeed) {  // an LF alone, where that ends a line
      ++rec_.bufferPos;
      rec_.lastLineEnd = LineEnd::Lf;
      break;
    }
    // A CR ends the line when an LF follows it, or when nothing but end marks follows it.
    if (OnlyEndMarksAfter(1)) {
      rec_.bufferPos = rec_.bufferEnd;
      break;
    }
    if (Bytes()[rec_.bufferPos + 1] == LineFeed) {
      rec_.bufferPos = uint16_t(rec_.bufferPos + 2);
      rec_.lastLineEnd = LineEnd::CrLf;
      break;
    }
    take(&CarriageReturn, 1);
    ++length;
    ++rec_.bufferPos;
  }
  return length;
}

void TextFile::CopyOut(char* out, const uint8_t* from, size_t count) {
  if (count) std::memcpy(out, from, count);
}

size_t TextFile::ReadLineGeneral(char* out, size_t capacity, IoMode mode) {
  if (!Start(mode) || !Require(TextMode::Input, mode)) return 0;
  size_t kept = ScanLineInto(out, capacity);
  FinishIo(p_, mode);
  return kept;
}

size_t TextFile::ScanLineInto(char* out, size_t capacity) {
  size_t kept = 0;
  ScanLine([&](const uint8_t* from, size_t n) {
    size_t copy = std::min(n, capacity - kept);
    if (copy) std::memcpy(out + kept, from, copy);
    kept += copy;
  });
  return kept;
}

std::string TextFile::ReadLn(size_t capacity, IoMode mode) {
  std::string line(capacity, '\0');
  line.resize(ReadLine(line.data(), capacity, mode));
  return line;
}

std::string TextFile::ReadWholeLn(IoMode mode) {
  std::string line;
  if (!Start(mode) || !Require(TextMode::Input, mode)) return line;
  ScanLine([&](const uint8_t* from, size_t n) { line.append(reinterpret_cast<const char*>(from), n); });
  FinishIo(p_, mode);
  return line;
}

void TextFile::Put(std::string_view text) {
  while (!text.empty() && !IoPending(p_)) {
    if (rec_.bufferPos == rec_.bufferSize && !Flush()) return;
    size_t n = std::min<size_t>(rec_.bufferSize - rec_.bufferPos, text.size());
    std::memcpy(Bytes() + rec_.bufferPos, text.data(), n);
    rec_.bufferPos = uint16_t(rec_.bufferPos + n);
    text.remove_prefix(n);
  }
}

void TextFile::Write(std::string_view text, IoMode mode) {
  if (!Start(mode) || !Require(TextMode::Output, mode)) return;
  Put(text);
  if (rec_.device && !IoPending(p_)) Flush();
  FinishIo(p_, mode);
}

void TextFile::WriteLn(std::string_view text, IoMode mode) {
  if (!Start(mode) || !Require(TextMode::Output, mode)) return;
  Put(text);
  Put("\r\n");
  if (rec_.device && !IoPending(p_)) Flush();
  FinishIo(p_, mode);
}

// Written at once from where the file stands; a failed or short write leaves nothing of it.
// Only with no error pending.
bool TextFile::PutWhole(std::string_view text) {
  uint32_t start = 0;
  if (!Flush() || !Seek(FromHere, 0, start)) return false;
  if (text.empty()) return true;
  uint16_t code = 0;
  do {
    uint16_t n = uint16_t(std::min<size_t>(text.size(), rec_.bufferSize));
    std::memcpy(Bytes(), text.data(), n);
    uint16_t written = 0;
    code = Transfer(dos_fn::Write, 0, n, written);
    if (code == 0 && written < n) code = io::DiskWriteError;  // the disk is full
    text.remove_prefix(n);
  } while (code == 0 && !text.empty());
  if (code == 0) return true;
  // Cutting back frees room, so it does not fail for the want of it; should it fail all the
  // same, the write's own error is the one to report (nothing was pending when it began).
  if (!rec_.device) {
    CutAt(start);
    IoResult(p_);
  }
  Fail(code);
  return false;
}

// A write of nothing at a position cuts the file there (DOS's truncation).
bool TextFile::CutAt(uint32_t size) {
  uint32_t at = 0;
  if (!Seek(FromStart, int32_t(size), at)) return false;
  uint16_t written = 0;
  if (uint16_t code = Transfer(dos_fn::Write, 0, 0, written)) {
    Fail(code);
    return false;
  }
  return true;
}

void TextFile::WriteWhole(std::string_view text, IoMode mode) {
  if (!Start(mode) || !Require(TextMode::Output, mode)) return;
  PutWhole(text);
  FinishIo(p_, mode);
}

uint32_t TextFile::FileSize(IoMode mode) {
  if (!Start(mode)) return 0;
  uint32_t here = 0, size = 0, back = 0;
  if (!IsOpen()) {
    Fail(io::NotOpen);
  } else if ((rec_.mode != TextMode::Output || Flush()) && Seek(FromHere, 0, here) &&
             Seek(FromEnd, 0, size)) {
    Seek(FromStart, int32_t(here), back);
  }
  FinishIo(p_, mode);
  return size;
}

bool TextFile::EofGeneral(IoMode mode) {
  if (!Start(mode) || !Require(TextMode::Input, mode)) return true;
  bool end = rec_.bufferPos == rec_.bufferEnd && !Fill();
  // End marks and nothing else to the end of the file are its end, however many.
  if (!end && Bytes()[rec_.bufferPos] == EndMark && OnlyEndMarksAfter(0)) {
    rec_.bufferPos = rec_.bufferEnd;
    end = true;
  }
  end = end || IoPending(p_);
  FinishIo(p_, mode);
  return end;
}

}  // namespace rt
