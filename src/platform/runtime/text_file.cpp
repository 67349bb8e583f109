#include "platform/runtime/text_file.h"

#include <algorithm>
#include <cstring>

namespace rt {

namespace {

using machine::FarPtr;
using machine::Registers;

constexpr uint8_t CarriageReturn = 0x0D;
constexpr uint8_t LineFeed = 0x0A;
constexpr uint8_t EndMark = 0x1A;

constexpr uint8_t CreateFn = 0x3C;
constexpr uint8_t OpenFn = 0x3D;
constexpr uint8_t CloseFn = 0x3E;
constexpr uint8_t ReadFn = 0x3F;
constexpr uint8_t WriteFn = 0x40;
constexpr uint8_t DeleteFn = 0x41;
constexpr uint16_t SeekToEnd = 0x4202;
constexpr uint16_t GetAttributesFn = 0x4300;
constexpr uint16_t SetAttributesFn = 0x4301;
constexpr uint16_t DeviceInfoFn = 0x4400;
constexpr uint8_t RenameFn = 0x56;
constexpr uint8_t ReadAccess = 0;
constexpr uint8_t WriteAccess = 1;
constexpr uint16_t IsDevice = 0x0080;

void CopyName(char (&to)[NameBytes], std::string_view name) {
  std::memset(to, 0, NameBytes);
  std::memcpy(to, name.data(), std::min<size_t>(name.size(), NameBytes - 1));
}

FarPtr ScratchName(const Program& p, std::string_view name) {
  IoState& io = p.runtime().io;
  CopyName(io.scratch, name);
  return p.AddressOf(io.scratch);
}

}  // namespace

uint16_t GetFileAttributes(const Program& p, std::string_view name, uint16_t& attributes) {
  FarPtr at = ScratchName(p, name);
  Registers r;
  r.ax = GetAttributesFn;
  r.ds = at.seg;
  r.dx = at.off;
  uint16_t code = CallDos(p, r);
  if (code == 0) attributes = r.cx;
  return code;
}

uint16_t SetFileAttributes(const Program& p, std::string_view name, uint16_t attributes) {
  FarPtr at = ScratchName(p, name);
  Registers r;
  r.ax = SetAttributesFn;
  r.cx = attributes;
  r.ds = at.seg;
  r.dx = at.off;
  return CallDos(p, r);
}

TextFile::TextFile(const Program& p, TextFileRec& rec) : p_(p), rec_(rec), at_(p.AddressOf(&rec)) {}

std::string_view TextFile::Name() const { return {rec_.name, strnlen(rec_.name, NameBytes)}; }

FarPtr TextFile::NameAt() const { return FarPtr::FromLinear(at_.Linear() + offsetof(TextFileRec, name)); }

uint32_t TextFile::BufferLinear() const {
  return rec_.buffer.IsNull() ? at_.Linear() + offsetof(TextFileRec, bytes) : rec_.buffer.Linear();
}

FarPtr TextFile::BufferAt(uint16_t offset) const { return FarPtr::FromLinear(BufferLinear()) + offset; }

uint8_t* TextFile::Bytes() const { return p_.memory().Data(BufferLinear(), rec_.bufferSize); }

void TextFile::Fail(uint16_t code) { SetIoError(p_, code, Name()); }

void TextFile::Assign(std::string_view name) {
  CopyName(rec_.name, name);
  rec_.handle = 0;
  rec_.mode = TextMode::Closed;
  rec_.device = 0;
  rec_.bufferSize = TextBufferBytes;
  rec_.bufferPos = rec_.bufferEnd = 0;
  rec_.buffer = {};
}

void TextFile::SetBuffer(FarPtr buffer, uint16_t size) {
  if (IsOpen() || buffer.IsNull() || size == 0) return;  // a heap that had no room changes nothing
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

void TextFile::Open(uint16_t function, uint8_t access, TextMode to, bool toEnd, IoMode mode) {
  if (!Start(mode)) return;
  if (rec_.mode == TextMode::Unassigned) {
    Fail(io::NotAssigned);
    FinishIo(p_, mode);
    return;
  }
  if (IsOpen()) CloseHandle();
  if (IoPending(p_)) {
    FinishIo(p_, mode);
    return;
  }
  FarPtr name = NameAt();
  Registers r;
  r.ah(uint8_t(function));
  r.al(access);
  r.cx = 0;  // a new file: no attributes (DOS adds archive)
  r.ds = name.seg;
  r.dx = name.off;
  uint16_t code = CallDos(p_, r);
  if (code) {
    Fail(code);
    FinishIo(p_, mode);
    return;
  }
  rec_.handle = r.ax;
  rec_.mode = to;
  rec_.bufferPos = rec_.bufferEnd = 0;
  rec_.device = 0;
  if (to == TextMode::Output) {
    Registers info;
    info.ax = DeviceInfoFn;
    info.bx = rec_.handle;
    if (CallDos(p_, info) == 0 && (info.dx & IsDevice)) rec_.device = 1;
  }
  if (toEnd) {
    Registers seek;
    seek.ax = SeekToEnd;
    seek.bx = rec_.handle;
    seek.cx = seek.dx = 0;
    if (uint16_t failed = CallDos(p_, seek)) Fail(failed);
  }
  FinishIo(p_, mode);
}

void TextFile::Reset(IoMode mode) { Open(OpenFn, ReadAccess, TextMode::Input, false, mode); }
void TextFile::Rewrite(IoMode mode) { Open(CreateFn, 0, TextMode::Output, false, mode); }
void TextFile::Append(IoMode mode) { Open(OpenFn, WriteAccess, TextMode::Output, true, mode); }

bool TextFile::Flush() {
  if (rec_.bufferPos == 0) return true;
  FarPtr from = BufferAt(0);
  Registers r;
  r.ah(WriteFn);
  r.bx = rec_.handle;
  r.cx = rec_.bufferPos;
  r.ds = from.seg;
  r.dx = from.off;
  uint16_t code = CallDos(p_, r);
  if (code == 0 && r.ax < rec_.bufferPos) code = io::DiskWriteError;  // the disk is full
  rec_.bufferPos = 0;
  if (code) Fail(code);
  return code == 0;
}

bool TextFile::CloseHandle() {
  if (rec_.mode == TextMode::Output) Flush();
  Registers r;
  r.ah(CloseFn);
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

void TextFile::Erase(IoMode mode) {
  if (!Start(mode)) return;
  if (rec_.mode == TextMode::Unassigned) {
    Fail(io::NotAssigned);
  } else {
    FarPtr name = NameAt();
    Registers r;
    r.ah(DeleteFn);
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
  } else {
    FarPtr name = NameAt();
    FarPtr target = ScratchName(p_, newName);
    Registers r;
    r.ah(RenameFn);
    r.ds = name.seg;
    r.dx = name.off;
    r.es = target.seg;
    r.di = target.off;
    if (uint16_t code = CallDos(p_, r)) {
      Fail(code);
    } else {
      CopyName(rec_.name, newName);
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
  FarPtr into = BufferAt(rec_.bufferEnd);
  Registers r;
  r.ah(ReadFn);
  r.bx = rec_.handle;
  r.cx = room;
  r.ds = into.seg;
  r.dx = into.off;
  if (uint16_t code = CallDos(p_, r)) {
    Fail(code);
    return false;
  }
  rec_.bufferEnd = uint16_t(rec_.bufferEnd + r.ax);
  return r.ax > 0;
}

// One 1Ah byte left at the very end: the end-of-file mark, taken as the end.
bool TextFile::AtEndMark() {
  if (rec_.bufferEnd - rec_.bufferPos != 1 || Bytes()[rec_.bufferPos] != EndMark) return false;
  if (Fill() || IoPending(p_)) return false;
  rec_.bufferPos = rec_.bufferEnd;
  return true;
}

size_t TextFile::ReadLine(char* out, size_t capacity, IoMode mode) {
  if (!Start(mode) || !Require(TextMode::Input, mode)) return 0;
  size_t length = 0;
  bool more = rec_.bufferPos < rec_.bufferEnd || Fill();
  if (more && !AtEndMark()) {
    for (;;) {
      if (rec_.bufferPos == rec_.bufferEnd && !Fill()) break;
      const uint8_t* from = Bytes() + rec_.bufferPos;
      size_t n = size_t(rec_.bufferEnd - rec_.bufferPos);
      const auto* cr = static_cast<const uint8_t*>(std::memchr(from, CarriageReturn, n));
      size_t take = cr ? size_t(cr - from) : n;
      size_t copy = std::min(take, capacity - length);
      if (copy) std::memcpy(out + length, from, copy);
      length += copy;
      rec_.bufferPos = uint16_t(rec_.bufferPos + take);
      if (!cr) continue;
      // A CR ends the line when an LF follows it, or when nothing follows it at all.
      if (rec_.bufferPos + 1 == rec_.bufferEnd && !Fill()) {
        rec_.bufferPos = rec_.bufferEnd;
        break;
      }
      if (Bytes()[rec_.bufferPos + 1] == LineFeed) {
        rec_.bufferPos = uint16_t(rec_.bufferPos + 2);
        break;
      }
      if (length < capacity) out[length++] = char(CarriageReturn);
      ++rec_.bufferPos;
    }
  }
  FinishIo(p_, mode);
  return length;
}

std::string TextFile::ReadLn(size_t capacity, IoMode mode) {
  std::string line(capacity, '\0');
  line.resize(ReadLine(line.data(), capacity, mode));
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

bool TextFile::Eof(IoMode mode) {
  if (!Start(mode) || !Require(TextMode::Input, mode)) return true;
  bool end = (rec_.bufferPos == rec_.bufferEnd && !Fill()) || AtEndMark();
  end = end || IoPending(p_);
  FinishIo(p_, mode);
  return end;
}

}  // namespace rt
