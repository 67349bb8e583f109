#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/io_error.h"
#include "store/store_state.h"

namespace morvel {

class Morvel;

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
// The header line for the current DaysNotice and EventPassword.
std::string BuildHeader(Morvel& m);

// --- Scrambling: a fixed byte transform, applied only when the file has a password ---
void ScrambleText(Morvel& m);    // every byte of TextBuffer doubled, modulo 256
void UnscrambleText(Morvel& m);  // TextBuffer from its fifth byte on halved; the prefix stays
void ScrambleTable(Morvel& m);   // the text of slots 1 to NextSlot - 1 from the fifth byte on

// --- Reading ---
// Opens EventFile (through eventFileRec) for reading from its start and reads the header line
// into EventFileHeader, not parsed. Every walk through the event file starts here: it first
// settles what an interrupted save left (RecoverEventFile, event_table.h), and it restarts the
// count of records read that lets a rewrite keep what a full table could not hold.
void OpenEventFile(Morvel& m, rt::IoMode mode = rt::Untested);
// The next record into DateBuffer (first 10 characters of the date line) and TextBuffer (first
// 80 of the text line), as stored; the rest of a longer line is skipped, a missing line reads
// as empty.
void ReadEvent(Morvel& m, rt::IoMode mode = rt::Untested);
// Whether the event file has no more lines (also while an I/O error is pending).
bool EventFileEnded(Morvel& m, rt::IoMode mode = rt::Untested);
// Opens the file, parses its header and counts its records into EventCount (which stays at
// FFFFh for a larger file). The file stays open for reading.
void CountEvents(Morvel& m);

// The name an unfinished or unplaced save uses beside the event file: the same name with the
// extension $$$ ("C:\COMEVENT" -> "C:\COMEVENT.$$$"), or $$_ for a file whose own extension is
// $$$. Two event files that differ only in their extension share it.
std::string SaveFileName(std::string_view eventFile);

}  // namespace morvel
