#include "store/event_file.h"

#include "datasegment/morvel.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/text_file.h"
#include "store/event_table.h"

namespace morvel {

namespace {
constexpr uint16_t MostEvents = 0xFFFF;
constexpr std::string_view CrLf = "\r\n";

// A walk through the event file reads it in pieces this large when the heap has the room (not
// in a resident pop-up's small heap), else through the record's own buffer.
constexpr uint16_t EventFileBufferBytes = rt::MaxBufferBytes;

rt::TextFile EventText(Morvel& m) {
  return rt::TextFile(m, m.store().eventFileRec);
}

void GiveEventFileBuffer(Morvel& m, rt::TextFile& f) {
  StoreState& s = m.store();
  if (s.eventFileBuffer.IsNull()) {
    rt::Heap heap = m.heap();
    if (heap.LargestFree() < EventFileBufferBytes) return;
    s.eventFileBuffer = heap.Allocate(EventFileBufferBytes);
  }
  f.SetBuffer(s.eventFileBuffer, EventFileBufferBytes);
}
}  // namespace

void OpenWithHeaderLine(rt::TextFile& f, rt::Str<HeaderLength>* header, rt::IoMode mode) {
  // Read with LF line ends allowed, the header line ends at its first LF or CR LF: an LF alone
  // is what a header line holding an LF ends at. Otherwise the rest is read at CR LF alone.
  f.AcceptLfLineEnds();
  f.Reset(mode);
  if (header) {
    f.ReadLn(*header, mode);
  } else {
    f.SkipLine(mode);
  }
  if (f.LastLineEnd() != rt::LineEnd::Lf) f.AcceptLfLineEnds(false);
}

void OpenEventFile(Morvel& m, rt::IoMode mode) {
  StoreState& s = m.store();
  rt::TextFile f = EventText(m);
  f.CloseIfOpen(rt::Untested);
  f.Assign(s.EventFile);
  GiveEventFileBuffer(m, f);
  OpenWithHeaderLine(f, &s.EventFileHeader, mode);
  s.recordsRead = 0;
  s.printsWhole = 0;
  s.printsBroken = 0;
}

void EndEventFileWalk(Morvel& m) {
  StoreState& s = m.store();
  // Closing a file read from loses nothing, so what that close reports is not the program's
  // concern (an error already pending stays); a file written to reaches the disk, tested.
  if (s.eventFileRec.mode == rt::TextMode::Input) {
    bool pendingBefore = rt::IoPending(m);
    EventText(m).CloseIfOpen(rt::Untested);
    if (!pendingBefore) rt::IoResult(m);
  } else {
    EventText(m).CloseIfOpen();
  }
  if (s.eventFileBuffer.IsNull()) return;
  if (s.eventFileRec.buffer == s.eventFileBuffer) {
    s.eventFileRec.buffer = {};
    s.eventFileRec.bufferSize = rt::TextBufferBytes;
  }
  m.heap().Release(s.eventFileBuffer, EventFileBufferBytes);
  s.eventFileBuffer = {};
}

void OpenToAppend(rt::TextFile& f) {
  OpenWithHeaderLine(f, nullptr, rt::Tested);  // the line ends, as the reader will tell them
  f.Append();
  f.EndLastLine();
}

void AppendRecord(Morvel& m, rt::TextFile& f, std::string_view textLine) {
  std::string record;
  if (f.FileSize() == 0) record = BuildHeader(m) + std::string(CrLf);
  record += m.store().DateBuffer.str() + std::string(CrLf) + std::string(textLine) + std::string(CrLf);
  f.WriteWhole(record);
}

void AppendToEventFile(Morvel& m, std::string_view textLine) {
  StoreState& s = m.store();
  rt::TextFile f = EventText(m);
  if (!f.IsOpenForOutput() || f.Name() != s.EventFile.view()) {
    // Whatever used the record last (a walk through the file) is finished first.
    f.CloseIfOpen();
    LiftReadOnlyMark(m);
    f.Assign(s.EventFile);
    OpenToAppend(f);
  }
  AppendRecord(m, f, textLine);
}

void CreateEventFile(Morvel& m, std::string_view header) {
  StoreState& s = m.store();
  rt::TextFile out(m, s.saveFileRec);
  out.CloseIfOpen();
  // Another copy of MORVEL may have made the file while this one's set-up asked its questions:
  // that file, and whatever was added to it, is the one to use.
  uint16_t attributes = 0;
  if (rt::GetFileAttributes(m, s.EventFile, attributes) == 0) return;
  // DOS makes the new file beside its place and puts it there whole at the close.
  out.Assign(s.EventFile);
  out.Rewrite();
  out.WriteLn(header);
  out.Close();
}

void LiftReadOnlyMark(Morvel& m) {
  // The mark is MORVEL's own, set when a visit ends: another copy's visit may have ended while
  // this one goes on. Where the host refuses, the write that follows reports it.
  rt::SetFileAttributes(m, m.store().EventFile, ArchiveOnly);
}

void ReadEvent(Morvel& m, rt::IoMode mode) {
  EventWalk(m).ReadEvent(mode);
}

bool EventFileEnded(Morvel& m, rt::IoMode mode) {
  return WalkEnded(m.store(), EventText(m).Eof(mode));
}

uint32_t RecordPrint(std::string_view date, std::string_view text) {
  // FNV-1a over the date, a byte no line holds, and the text as a table slot keeps it.
  uint32_t print = 2166136261u;
  auto take = [&print](std::string_view bytes) {
    for (char c : bytes) print = (print ^ uint8_t(c)) * 16777619u;
  };
  take(date);
  take("\n");
  take(text.substr(0, TableTextLength));
  return print;
}

void CountEvents(Morvel& m) {
  StoreState& s = m.store();
  OpenEventFile(m);
  ParseHeader(m);
  uint32_t count = 0;
  EventWalk walk(m);
  // Between the records passed over at once, Ended would have said no: a byte that is no end
  // mark follows each of them.
  while (!walk.Ended()) {
    if (uint32_t passed = walk.PassOverEvents()) {
      count += passed;
      continue;
    }
    walk.ReadEvent();
    ++count;
  }
  s.EventCount = uint16_t(count < MostEvents ? count : MostEvents);
}

}  // namespace morvel
