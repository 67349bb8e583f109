#pragma once
#include <cstdint>
#include <string>

#include "store/store_state.h"

namespace morvel {

class Morvel;

// The event file: a header line (days notice, one space, the scrambled password), then records
// of two lines each, a date line and a text line (weekday prefix and event text), all ended by
// CR LF. The archive file has the same layout.

// --- The header ---
// Sets DaysNotice and HeaderPassword from EventFileHeader.
void ParseHeader(Morvel& m);
// The header line for the current DaysNotice and EventPassword.
std::string BuildHeader(Morvel& m);

// --- Scrambling: a fixed byte transform, applied only when the file has a password ---
void ScrambleText(Morvel& m);    // every byte of TextBuffer doubled, modulo 256
void UnscrambleText(Morvel& m);  // TextBuffer from its fifth byte on halved; the prefix stays
void ScrambleTable(Morvel& m);   // the text of slots 1 to NextSlot - 1 from the fifth byte on

// --- Reading ---
// Opens EventFile for reading from its start and reads the header line into EventFileHeader
// (not parsed). Every walk through the event file starts here: it also restarts the record count
// that lets a rewrite keep the records a full table could not hold.
void OpenEventFile(Morvel& m);
// The next record into DateBuffer (first 10 characters of the date line) and TextBuffer (first
// 80 of the text line), as stored; a missing line reads as empty.
void ReadEvent(Morvel& m);
// Whether the open event file has no more lines.
bool EventFileEnded(Morvel& m);
// Opens the file, parses its header and counts its records into EventCount. The file stays open.
void CountEvents(Morvel& m);

}  // namespace morvel
