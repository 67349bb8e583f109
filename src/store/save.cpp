#include <string>
#include <unordered_map>
#include <vector>

#include "datasegment/morvel.h"
#include "platform/runtime/io_error.h"
#include "platform/runtime/text_file.h"
#include "store/event_file.h"
#include "store/event_table.h"

// Rewriting the event file from the table. DOS makes a created file beside its place (beside a
// link's target, for a link) and puts it there whole when it is closed, so the old file stays as
// it is until the new one is complete, and a stop at any point leaves the one or the other.
// Every operation is untested, as the rewrite always was: a failure stays pending, the steps
// after it do nothing, and the next tested operation stops the program. A new file that an
// error left incomplete is dropped, never put in place.
//
// Another copy of MORVEL may have changed the file since the table was loaded from it (a pop-up
// over this copy's editor, another terminal on the same file). Its changes are kept: the records
// it added are written after the table's, and the loaded records it removed are removed from the
// table where they still stand as they were loaded. Nothing either copy typed is lost; a record
// both copies changed is there in both forms.

namespace morvel {

namespace {
struct StoredRecord {
  std::string date;
  std::string text;
};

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

// The file as it stands now against its records when the table was loaded: what another copy
// added is returned, and the loaded records it removed leave the table. Nothing happens when
// the load did not see the whole file (the fingerprints then stand for part of it) or when the
// file cannot be read now (the error stays pending and the save does nothing).
std::vector<StoredRecord> KeepOtherCopysChanges(Morvel& m) {
  StoreState& s = m.store();
  std::vector<StoredRecord> added;
  if (!s.printsWhole || s.tableOverflow) return added;
  // How many times each record stood in the file at the load, less those still there now.
  std::unordered_map<uint32_t, int> gone;
  for (uint32_t i = 0; i < s.recordsRead && i < uint32_t(EventTableSlots); ++i) {
    uint32_t print = s.loadedPrints[i];  // a copy: the data segment is packed
    ++gone[print];
  }
  rt::TextFile now(m, s.eventFileRec);
  now.CloseIfOpen(rt::Untested);
  now.Assign(s.EventFile);
  OpenWithHeaderLine(now, nullptr, rt::Untested);
  rt::Str<DateLength> date;
  rt::Str<TextLineLength> text;
  while (!now.Eof(rt::Untested)) {
    now.ReadLn(date, rt::Untested);
    now.ReadLn(text, rt::Untested);
    if (date.Empty()) continue;
    auto loaded = gone.find(RecordPrint(date.view(), text.view()));
    if (loaded != gone.end() && loaded->second > 0) {
      --loaded->second;
    } else {
      added.push_back({date.str(), text.str()});
    }
  }
  now.Close(rt::Untested);
  if (rt::IoPending(m)) return {};
  // What the other copy removed goes, where this copy left it as it was loaded.
  for (int slot = 1; slot < s.NextSlot && slot <= EventTableSlots; ++slot) {
    EventRecord& r = s.Slot(slot);
    if (r.date.Empty()) continue;
    auto loaded = gone.find(RecordPrint(r.date.view(), r.text.view()));
    if (loaded == gone.end() || loaded->second == 0) continue;
    --loaded->second;
    r.date.Clear();
  }
  return added;
}
}  // namespace

void SaveTable(Morvel& m) {
  StoreState& s = m.store();
  std::vector<StoredRecord> othersAdded = KeepOtherCopysChanges(m);
  LiftReadOnlyMark(m);
  rt::TextFile out(m, s.saveFileRec);
  out.CloseIfOpen(rt::Untested);
  out.Assign(s.EventFile);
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
  // What another copy added since the load; the next sort puts it in its place.
  for (const StoredRecord& r : othersAdded) {
    out.WriteLn(r.date, rt::Untested);
    out.WriteLn(r.text, rt::Untested);
  }
  // The records a full table could not hold follow unchanged.
  if (s.tableOverflow && s.overflowRecord >= 1) CarryOverRecords(m, out, s.overflowRecord);
  // Anything that failed is pending now, and then the new file is dropped and the old one stays.
  if (rt::IoPending(m)) {
    out.Drop();
  } else {
    out.Close(rt::Untested);
  }
  // The count of the file as it now stands.
  CountEvents(m);
  rt::TextFile(m, s.eventFileRec).Close(rt::Untested);
}

}  // namespace morvel
