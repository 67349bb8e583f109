#pragma once
#include <cstdint>

#include "platform/runtime/strings.h"
#include "platform/runtime/text_file.h"

namespace morvel {

constexpr int EventTableSlots = 600;
constexpr int DateLength = 10;
constexpr int TableTextLength = 69;
constexpr int TextLineLength = 80;
constexpr int HeaderLength = 17;
constexpr int PasswordLength = 10;
constexpr int FileNameLength = 255;

#pragma pack(push, 1)
// One slot of the event table: an empty date marks a free or deleted slot.
struct EventRecord {
  rt::Str<DateLength> date;
  rt::Str<TableTextLength> text;
};
static_assert(sizeof(EventRecord) == 81);

// The open event file's values, the shared event buffers and the event table.
struct StoreState {
  rt::Str<FileNameLength> EventFile;       // the event file's DOS name
  rt::Str<HeaderLength> EventFileHeader;   // the header line as last read
  rt::Str<PasswordLength> HeaderPassword;  // unscrambled; empty when the file has none
  rt::Str<PasswordLength> EventPassword;   // what the user had accepted; BuildHeader writes it
  uint8_t FileProtected;
  uint16_t EventCount;  // records as CountEvents last counted them

  rt::Str<DateLength> DateBuffer;  // the current event
  rt::Str<TextLineLength> TextBuffer;

  uint16_t NextSlot;                        // one past the last slot filled
  uint16_t SortLimit;                       // NextSlot as the sorts see it
  EventRecord EventTable[EventTableSlots];  // slot i (from 1) is EventTable[i - 1]

  // Our own:
  rt::Str<DateLength> swapDate;  // one slot while the sorts exchange two
  rt::Str<TextLineLength> swapText;

  // A file of more than 600 records: the loads stop at slot 600 and remember which record of
  // the file was the first one left out; SaveTable then copies that record and all after it
  // unchanged behind the table's, so a rewrite never loses them.
  uint8_t tableOverflow;
  uint32_t overflowRecord;  // 1-based record number in the file
  uint32_t recordsRead;     // by ReadEvent since OpenEventFile

  // What the file held when the table was loaded from it, one fingerprint per record, so that a
  // save can keep what another copy of MORVEL (a pop-up over this one, a second terminal) changed
  // in the file meanwhile (SaveTable). Every walk through the file fills them, record by record;
  // they stand for the file only when the walk read it to its end, each record into the buffers,
  // and the table could hold them all. Every command that saves loads the table just before, and
  // nothing walks the file between its load and its save.
  uint32_t loadedPrints[EventTableSlots];
  uint8_t printsWhole;   // the last walk read every record of the file
  uint8_t printsBroken;  // the walk passed over a record without reading it

  rt::TextFileRec eventFileRec;     // the event file, for every walk through it
  rt::TextFileRec saveFileRec;      // the new content of a SaveTable
  machine::FarPtr eventFileBuffer;  // the event file's reading buffer from the heap, or null

  EventRecord& Slot(int i) { return EventTable[i - 1]; }
};
#pragma pack(pop)

}  // namespace morvel
