// The archive converter: an archive of the older layout, one line per event (the date in
// columns 1-10, a separator, the text from column 12), becomes the event file layout, a header
// line and a date line and a text line per event. The old file is kept as "MRVARC.old".
//
// The archive must survive a stop at any point (a full disk, a run-time error, the machine
// switched off), so the old file is never written: the new archive is written beside it under a
// scratch name and, once it is whole and closed, an earlier conversion's copy is deleted, the old
// archive is renamed to the copy's name and the new one to the archive's. Between any two DOS
// calls the old archive's bytes are whole in "mrvarc.evt" or in "MRVARC.old"; a stop between the
// two renames leaves the whole new archive under the scratch name, and the next run puts it in
// place.
#include "convert/mrvconv.h"

#include <string_view>

#include "platform/runtime/console.h"
#include "platform/runtime/exit_chain.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/io_error.h"
#include "platform/runtime/program_decl.h"

namespace convert {

namespace {

constexpr std::string_view ArchiveName = "mrvarc.evt";
constexpr std::string_view CopyName = "MRVARC.old";
constexpr std::string_view NewArchiveName = "MRVARC.$$$";
// Days notice 14, no space, no password.
constexpr std::string_view NewHeader = "14";

constexpr int DateColumn = 1;
constexpr int DateLength = 10;
constexpr int TextColumn = 12;
constexpr int TextLength = 80;

constexpr uint16_t ReadOnlyAttribute = 0x01;
// An archive the converter leaves alone ends the program with this exit code.
constexpr uint8_t LeftAloneExitCode = 1;

constexpr std::string_view Converting = "Converting file MRVARC.EVT.....";
constexpr std::string_view CannotFind = "Cannot find MRVARC.EVT in this directory.....";
constexpr std::string_view Completed[] = {
    "Conversion completed",
    "The old MRVARC.EVT has been renamed to MRVARC.OLD, and a new",
    "MRVARC.EVT file has been created with all of your archived",
    "events preserved.",
};
constexpr std::string_view AlreadyConverted =
    "MRVARC.EVT is already in the current layout, so it has been left as it is.";
constexpr std::string_view ArchiveReadOnly = "MRVARC.EVT is read-only, so it has been left as it is.";
constexpr std::string_view CopyReadOnly = "MRVARC.OLD is read-only, so MRVARC.EVT has been left as it is.";
constexpr std::string_view StoppedConversionFinished =
    "A conversion that was stopped before its end has now been finished.";

// Large buffers from the heap make a big archive take few DOS calls; without the heap the
// files keep their records' own buffers.
constexpr uint16_t FileBufferBytes = 0xFFF0;

void GiveBuffer(Mrvconv& p, rt::TextFile& f) {
  rt::Heap heap = p.heap();
  if (heap.LargestFree() < FileBufferBytes) return;
  f.SetBuffer(heap.Allocate(FileBufferBytes), FileBufferBytes);
}

bool FileExists(const Mrvconv& p, std::string_view name) {
  uint16_t attributes = 0;
  return rt::GetFileAttributes(p, name, attributes) == 0;
}

bool FileReadOnly(const Mrvconv& p, std::string_view name) {
  uint16_t attributes = 0;
  return rt::GetFileAttributes(p, name, attributes) == 0 && (attributes & ReadOnlyAttribute) != 0;
}

// The current layout's first line is its header: a days notice, alone or followed by a space
// and the password. An old archive's first line is an event, which starts with its date, and a
// date is never a number: its separators ("/", "-" or ".") stand between its fields.
bool HoldsHeader(std::string_view line) {
  int space = rt::Pos(" ", line);
  std::string_view daysNotice = space == 0 ? line : line.substr(0, size_t(space - 1));
  return rt::WholeNumber(daysNotice).has_value();
}

void ReportCompleted(rt::Console& con) {
  for (std::string_view line : Completed) con.WriteLn(line);
}

// The archive stays as it is: why, and the end of the program.
[[noreturn]] void LeaveAlone(Mrvconv& p, std::string_view why) {
  rt::TextFile(p, p.data().archive).CloseIfOpen(rt::Untested);
  rt::IoResult(p);
  p.console().WriteLn(why);
  rt::Halt(p, LeftAloneExitCode);
}

// A new archive cut short by a failure is of no use, and on a full disk it holds the room that
// the next flush needs: the end of the program deletes it. Its own failures change nothing of
// the run-time error being reported.
void DropUnfinishedNewArchive(Mrvconv& p) {
  ConvertData& d = p.data();
  if (!d.newArchiveUnfinished) return;
  d.newArchiveUnfinished = 0;
  rt::TextFile newArchive(p, d.newArchive);
  rt::IoResult(p);
  newArchive.CloseIfOpen(rt::Untested);
  rt::IoResult(p);
  newArchive.Erase(rt::Untested);
  rt::IoResult(p);
}

}  // namespace

void ConvertArchive(Mrvconv& p) {
  ConvertData& d = p.data();
  rt::Console con = p.console();
  rt::TextFile archive(p, d.archive);
  rt::TextFile newArchive(p, d.newArchive);
  rt::TextFile copy(p, d.copy);

  // The converting notice on a cleared screen.
  con.ClrScr();
  con.WriteLn(Converting);
  con.WriteLn();
  // A run stopped between its two renames left the old archive as the copy and the whole new one
  // beside: it only has to take the archive's name.
  if (!FileExists(p, ArchiveName) && FileExists(p, NewArchiveName) && FileExists(p, CopyName)) {
    newArchive.Assign(NewArchiveName);
    newArchive.Rename(ArchiveName);
    con.WriteLn(StoppedConversionFinished);
    ReportCompleted(con);
    return;
  }
  // The old archive; without one there is nothing to convert.
  archive.Assign(ArchiveName);
  GiveBuffer(p, archive);
  archive.AcceptLfLineEnds();
  archive.Reset(rt::Untested);
  if (rt::IoResult(p) != 0) {
    con.WriteLn(CannotFind);
    return;
  }
  // Its first line tells its layout, and its line ends: an LF alone there is a file written on
  // Unix, whose lines all end so; otherwise lines end at CR LF and an LF inside one is text.
  archive.ReadLn(d.line);
  if (archive.LastLineEnd() != rt::LineEnd::Lf) archive.AcceptLfLineEnds(false);
  if (HoldsHeader(d.line)) LeaveAlone(p, AlreadyConverted);
  // A read-only file is one its owner keeps from change; the archive gives its name up to the new
  // one and the copy is replaced, so either one read-only leaves both as they are.
  if (FileReadOnly(p, ArchiveName)) LeaveAlone(p, ArchiveReadOnly);
  if (FileReadOnly(p, CopyName)) LeaveAlone(p, CopyReadOnly);
  // The new archive beside the old one, under the current layout's header; each old line becomes
  // a date line and a text line. The end is tested after each line, so even an empty archive
  // gives one record.
  newArchive.Assign(NewArchiveName);
  GiveBuffer(p, newArchive);
  rt::AddExitProc(p, [](rt::Program& program) {
    Mrvconv ending(program.machine(), program.dataSegment());
    DropUnfinishedNewArchive(ending);
  });
  newArchive.Rewrite();
  d.newArchiveUnfinished = 1;
  newArchive.WriteLn(NewHeader);
  for (;;) {
    newArchive.WriteLn(rt::Copy(d.line, DateColumn, DateLength));
    newArchive.WriteLn(rt::Copy(d.line, TextColumn, TextLength));
    if (archive.Eof()) break;
    archive.ReadLn(d.line);
  }
  archive.Close();
  newArchive.Close();
  d.newArchiveUnfinished = 0;
  // Only now that the new archive is whole is an earlier conversion's copy given up. The old
  // archive becomes the copy, byte for byte as it stands, and the new one takes its name.
  if (FileExists(p, CopyName)) {
    copy.Assign(CopyName);
    copy.Erase();
  }
  archive.Rename(CopyName);
  newArchive.Rename(ArchiveName);
  // The closing report.
  ReportCompleted(con);
}

dos::ProgramImage Image() {
  return rt::DeclareProgram<ConvertData, Mrvconv>(
      "MRVCONV", {.codeBytes = 0x1000, .stackBytes = 0x2000, .heapMinBytes = 0, .heapMaxBytes = 0x30000},
      [](Mrvconv& p) { ConvertArchive(p); });
}

}  // namespace convert
