// The archive converter: an archive of the older layout, one line per event (the date in
// columns 1-10, a separator, the text from column 12), becomes the event file layout, a header
// line and a date line and a text line per event. The old file is kept as "MRVARC.old".
#include "convert/mrvconv.h"

#include <string_view>

#include "platform/runtime/console.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/program_decl.h"

namespace convert {

namespace {

constexpr std::string_view ArchiveName = "mrvarc.evt";
constexpr std::string_view CopyName = "MRVARC.old";
// Days notice 14, no space, no password.
constexpr std::string_view NewHeader = "14";

constexpr int DateColumn = 1;
constexpr int DateLength = 10;
constexpr int TextColumn = 12;
constexpr int TextLength = 80;

constexpr std::string_view Converting = "Converting file MRVARC.EVT.....";
constexpr std::string_view CannotFind = "Cannot find MRVARC.EVT in this directory.....";
constexpr std::string_view Completed[] = {
    "Conversion completed",
    "The old MRVARC.EVT has been renamed to MRVARC.OLD, and a new",
    "MRVARC.EVT file has been created with all of your archived",
    "events preserved.",
};

// Large buffers from the heap make a big archive take few DOS calls; without the heap the
// files keep their records' own buffers.
constexpr uint16_t FileBufferBytes = 0xFFF0;

void GiveBuffer(Mrvconv& p, rt::TextFile& f) {
  rt::Heap heap = p.heap();
  if (heap.LargestFree() < FileBufferBytes) return;
  f.SetBuffer(heap.Allocate(FileBufferBytes), FileBufferBytes);
}

}  // namespace

void ConvertArchive(Mrvconv& p) {
  ConvertData& d = p.data();
  rt::Console con = p.console();
  rt::TextFile archive(p, d.archive);
  rt::TextFile copy(p, d.copy);

  // The converting notice on a cleared screen.
  con.ClrScr();
  con.WriteLn(Converting);
  con.WriteLn();
  // The old archive; without one there is nothing to convert.
  archive.Assign(ArchiveName);
  GiveBuffer(p, archive);
  archive.Reset(rt::Untested);
  if (rt::IoResult(p) != 0) {
    con.WriteLn(CannotFind);
    return;
  }
  // A copy of it, line by line. The end is tested after each line, so even an empty archive gives
  // one line.
  copy.Assign(CopyName);
  GiveBuffer(p, copy);
  copy.Rewrite();
  do {
    archive.ReadLn(d.line);
    copy.WriteLn(d.line);
  } while (!archive.Eof());
  // The archive anew, under the current layout's header.
  archive.Rewrite();
  archive.WriteLn(NewHeader);
  // Each line of the copy becomes a date line and a text line.
  copy.Reset();
  do {
    copy.ReadLn(d.line);
    archive.WriteLn(rt::Copy(d.line, DateColumn, DateLength));
    archive.WriteLn(rt::Copy(d.line, TextColumn, TextLength));
  } while (!copy.Eof());
  copy.Close();
  archive.Close();
  // The closing report.
  for (std::string_view line : Completed) con.WriteLn(line);
}

dos::ProgramImage Image() {
  return rt::DeclareProgram<ConvertData, Mrvconv>(
      "MRVCONV", {.codeBytes = 0x1000, .stackBytes = 0x2000, .heapMinBytes = 0, .heapMaxBytes = 0x30000},
      [](Mrvconv& p) { ConvertArchive(p); });
}

}  // namespace convert
