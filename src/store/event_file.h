#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "datasegment/morvel.h"
#include "datasegment/store_state.h"
#include "platform/runtime/io_error.h"
#include "platform/runtime/text_file.h"

namespace morvel {

// The event file: a header line (days notice, one space, the scrambled password), then records
// of two lines each, a date line and a text line (weekday prefix and event text), all ended by
// CR LF. The archive file has the same layout.

// DOS file attributes of the event file (and the archive): read-only between visits, archive
// only while a visit uses it.
constexpr uint16_t ReadOnly = 0x01;
constexpr uint16_t ArchiveOnly = 0x20;

// --- The header ---
// Sets DaysNotice and HeaderPassword from EventFileHeader. FileProtected is the caller's to set.
void ParseHeader(Morvel& m);
// Whether typed is the open file's password (the header's); when it is, it becomes
// EventPassword, the password the file's texts are read and written with.
bool TakePassword(Morvel& m, std::string_view typed);
// The header line for the current DaysNotice and EventPassword.
std::string BuildHeader(Morvel& m);

// --- Scrambling: a fixed byte transform, applied only when the file has a password ---
void ScrambleText(Morvel& m);    // every byte of TextBuffer doubled, modulo 256
void UnscrambleText(Morvel& m);  // TextBuffer from its fifth byte on halved; the prefix stays
void ScrambleTable(Morvel& m);   // the text of slots 1 to NextSlot - 1 from the fifth byte on

// Line ends: a header MORVEL writes never holds an LF byte (a password of characters below 80h
// doubles to bytes of 40h-FCh, control characters aside), so a header line that holds one is a
// file whose lines end in LF alone (one written on Unix). Such a file's lines are read at LF
// (a CR LF still ends a line too), and the next rewrite writes them with CR LF.

// --- Reading ---
// Opens EventFile (through eventFileRec) for reading from its start and reads the header line
// into EventFileHeader, not parsed. Every walk through the event file starts here: it restarts
// the count of records read that lets a rewrite keep what a full table could not hold, and the
// fingerprints by which a save keeps what another copy changed.
// The walk reads through a large buffer from the heap when there is room for one; it is kept
// for the walks that follow until EndEventFileWalk.
void OpenEventFile(Morvel& m, rt::IoMode mode = rt::Untested);
// At the end of a visit: the event file closed if a walk or an append left it open (a
// resident copy's handles are not given back by an exit), and the walks' buffer given back to
// the heap.
void EndEventFileWalk(Morvel& m);
// Opens `f`, assigned to the event file or the archive, for reading from its start and reads
// its header line into `header` (skips it when null), its line ends told from that line.
void OpenWithHeaderLine(rt::TextFile& f, rt::Str<HeaderLength>* header, rt::IoMode mode);
// The next record into DateBuffer (first 10 characters of the date line) and TextBuffer (first
// 80 of the text line), as stored; the rest of a longer line is skipped, a missing line reads
// as empty.
void ReadEvent(Morvel& m, rt::IoMode mode = rt::Untested);
// Whether the event file has no more lines (also while an I/O error is pending).
bool EventFileEnded(Morvel& m, rt::IoMode mode = rt::Untested);
// A record's fingerprint as the table holds it (its date and the first 69 characters of its
// text line, as stored), by which a save tells what another copy changed (SaveTable).
uint32_t RecordPrint(std::string_view date, std::string_view text);
// `ended`, noting that a walk which read every record of the file has come to its end, so that
// its fingerprints stand for the file.
inline bool WalkEnded(StoreState& s, bool ended) {
  if (ended && !s.printsBroken && s.recordsRead <= uint32_t(EventTableSlots)) s.printsWhole = 1;
  return ended;
}
// A walk through the event file that OpenEventFile opened, record after record: ReadEvent and
// EventFileEnded, with the file's view kept for the whole walk, so that what every line looks
// at (the pending error, the buffer) is found once and not again for every record.
class EventWalk {
 public:
  static constexpr int LinesPerRecord = 2;  // the date line, then the text line
  explicit EventWalk(Morvel& m) : s_(m.store()), file_(m, s_.eventFileRec) {}
  void ReadEvent(rt::IoMode mode = rt::Untested) {
    if (!file_.ReadTwoLinesHere(s_.DateBuffer, s_.TextBuffer)) {
      file_.ReadLn(s_.DateBuffer, mode);
      file_.ReadLn(s_.TextBuffer, mode);
    }
    if (s_.recordsRead < EventTableSlots) {
      s_.loadedPrints[s_.recordsRead] = RecordPrint(s_.DateBuffer.view(), s_.TextBuffer.view());
    }
    ++s_.recordsRead;
  }
  bool Ended(rt::IoMode mode = rt::Untested) { return WalkEnded(s_, file_.Eof(mode)); }
  // For a count: passes over the records that lie whole in the file's buffer, one after another,
  // without reading them into the buffers, but never the last (so the buffers end up holding the
  // last record, as reading every one leaves them); how many.
  uint32_t PassOverEvents() {
    uint32_t passed = file_.PassOverGroupsBeforeTheLast(LinesPerRecord);
    if (passed == 0) return 0;
    s_.recordsRead += passed;
    s_.printsBroken = 1;
    return passed;
  }

 private:
  StoreState& s_;
  rt::TextFile file_;
};
// Opens the file, parses its header and counts its records into EventCount (which stays at
// FFFFh for a larger file). The file stays open for reading.
void CountEvents(Morvel& m);

// --- Appending: records added at the end of the event file or the archive ---
// Opens `f`, assigned, for appending a record behind what the reader takes for the last line:
// a final end mark is dropped and an unfinished last line ended. Tested.
void OpenToAppend(rt::TextFile& f);
// DateBuffer and `textLine` as one record at the end of `f` (opened by OpenToAppend), written
// out at once and whole or not at all: a write that fails, or falls short on a full disk,
// leaves the file as it was and stops the program with the run-time error. An empty file (days
// notice 0, no password) gets the line BuildHeader gives before the record.
void AppendRecord(Morvel& m, rt::TextFile& f, std::string_view textLine);
// The same on the event file, through eventFileRec. The file stays open for appending, so that
// the records of a series go on through one open; whatever next opens the event file closes it.
void AppendToEventFile(Morvel& m, std::string_view textLine);

// --- Creating ---
// The first-run set-up's new event file, holding the line `header` alone. DOS makes a created
// file beside its place and puts it there whole when it is closed, so a stop at any point
// leaves no event file (the set-up asks again) or the whole one. Tested. A file of that name
// that exists by now (another copy's set-up made it) is kept as it is.
void CreateEventFile(Morvel& m, std::string_view header);

// Before the event file is written: the read-only mark that a visit's end sets is lifted, since
// another copy's visit may end while this one goes on.
void LiftReadOnlyMark(Morvel& m);

}  // namespace morvel
