#pragma once
#include <string_view>

namespace morvel {

class Morvel;

// The archive "MRVARC.EVT", in the directory that is current when a flush runs: the event
// file's layout, its header written once by whichever file created it, then the flushed
// records appended in stored form. MORVEL never reads it back or rewrites it.
constexpr std::string_view ArchiveFile = "MRVARC.EVT";

// The F6 menu choices that ask before they flush.
constexpr char FlushBeforeDate = '1';
constexpr char FlushAll = '4';

// The flush notice for the choice being carried out (FlushBeforeDate names the cut-off date
// in SearchText): asks whether to archive and sets ArchiveRequested. The window stays.
void AskArchive(Morvel& m, char choice);
// The archive exists (with its header) and is writable.
void OpenArchive(Morvel& m);
// DateBuffer and TextBuffer, as stored, appended to the archive. Every operation is tested.
void ArchiveEvent(Morvel& m);

}  // namespace morvel
