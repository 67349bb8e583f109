#include "datasegment/morvel.h"
#include "platform/runtime/io_error.h"
#include "platform/runtime/text_file.h"
#include "store/event_file.h"
#include "store/event_table.h"

// Rewriting the event file from the table. The new content is written to the save file beside
// the event file (SaveFileName); only when all of it is written and closed without an error is
// the old file deleted and the save file renamed to its name. A stop at any point therefore
// leaves the old file (with a save file beside it, whole or not) or, between the delete and the
// rename, the complete save file alone; RecoverEventFile tells the two apart at the next open.
// The first-run set-up's new file goes the same way (CreateEventFile). DOS puts a written file
// on the disk when it is closed and a rename when it is done, so a power cut leaves the same.
// Every operation is untested, as the rewrite always was: a failure stays pending, the steps
// after it do nothing, and the next tested operation stops the program.

namespace morvel {

namespace {
bool FileExists(Morvel& m, std::string_view name) {
  uint16_t attributes = 0;
  return rt::GetFileAttributes(m, name, attributes) == 0;
}

// The records of the old file from record `first` on, line for line as they stand, whatever
// their length; deleted records (empty dates) are skipped as SaveTable skips empty slots.
void CarryOverRecords(Morvel& m, rt::TextFile& out, uint32_t first) {
  StoreState& s = m.store();
  rt::TextFile in(m, s.eventFileRec);
  in.CloseIfOpen(rt::Untested);
  in.Assign(s.EventFile);
  OpenWithHeaderLine(in, nullptr, rt::Untested);
  for (uint32_t record = 1; record < first && !in.Eof(rt::Untested); ++record) {
    in.SkipLine(rt::Untested);
    in.SkipLine(rt::Untested);
  }
  while (!in.Eof(rt::Untested)) {
    std::string date = in.ReadWholeLn(rt::Untested);
    std::string text = in.ReadWholeLn(rt::Untested);
    if (date.empty()) continue;
    out.WriteLn(date, rt::Untested);
    out.WriteLn(text, rt::Untested);
  }
  in.Close(rt::Untested);
}

// Whether a leftover save file could be a finished one: a save writes its header line first, and
// every save file a finished save or set-up leaves holds it whole, ended by CR LF. One that does
// not is a new file whose set-up was cut short.
bool HeaderWhole(Morvel& m, rt::TextFile& saved) {
  saved.Reset(rt::Untested);
  saved.SkipLine(rt::Untested);
  bool whole = saved.LastLineEnd() == rt::LineEnd::CrLf && !rt::IoPending(m);
  saved.CloseIfOpen(rt::Untested);
  return whole;
}

// The complete save file takes the event file's place.
void PutInPlace(Morvel& m, rt::TextFile& saved) {
  StoreState& s = m.store();
  rt::TextFile old(m, s.eventFileRec);
  old.CloseIfOpen(rt::Untested);
  old.Assign(s.EventFile);
  if (FileExists(m, s.EventFile)) old.Erase(rt::Untested);
  saved.Rename(s.EventFile, rt::Untested);
}
}  // namespace

void SaveTable(Morvel& m) {
  StoreState& s = m.store();
  rt::TextFile out(m, s.saveFileRec);
  out.CloseIfOpen(rt::Untested);
  // Written beside the old file, which stays as it is until the new one is complete.
  out.Assign(SaveFileName(s.EventFile));
  out.Rewrite(rt::Untested);
  // The header, from the days notice and the password.
  out.WriteLn(BuildHeader(m), rt::Untested);
  // Every slot with a date, date line then text line.
  for (int slot = 1; slot < s.NextSlot && slot <= EventTableSlots; ++slot) {
    const EventRecord& r = s.Slot(slot);
    if (r.date.Empty()) continue;
    out.WriteLn(r.date, rt::Untested);
    out.WriteLn(r.text, rt::Untested);
  }
  // The records a full table could not hold follow unchanged.
  if (s.tableOverflow && s.overflowRecord >= 1) CarryOverRecords(m, out, s.overflowRecord);
  out.Close(rt::Untested);
  // Anything that failed is pending now, and then the old file stays.
  if (!rt::IoPending(m)) PutInPlace(m, out);
  // The count of the file as it now stands.
  CountEvents(m);
  rt::TextFile(m, s.eventFileRec).Close(rt::Untested);
}

void RecoverEventFile(Morvel& m) {
  StoreState& s = m.store();
  // The save file is this event file's by its name alone, taken whole (a name too long to hold
  // names no file) and never the event file's own (SaveFileName).
  std::string saveName = SaveFileName(s.EventFile);
  if (!FileExists(m, saveName)) return;
  // An error already pending is someone else's; one of our own is not worth stopping for: the
  // leftover simply stays until the next open.
  bool pendingBefore = rt::IoPending(m);
  rt::TextFile saved(m, s.saveFileRec);
  saved.CloseIfOpen(rt::Untested);
  saved.Assign(saveName);
  if (FileExists(m, s.EventFile)) {
    // The event file is still there: the save never got as far as replacing it.
    saved.Erase(rt::Untested);
  } else if (HeaderWhole(m, saved)) {
    // The old file was deleted and the complete new one not yet renamed (or a new file's
    // set-up had written it whole).
    saved.Rename(s.EventFile, rt::Untested);
  } else {
    // A set-up stopped before its file was written: without it the set-up asks again.
    saved.Erase(rt::Untested);
  }
  if (!pendingBefore) rt::IoResult(m);
}

}  // namespace morvel
