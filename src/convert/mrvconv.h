#pragma once
#include <cstdint>

#include "platform/dos/programs.h"
#include "platform/runtime/program.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text_file.h"

namespace convert {

// A line of the old archive is read up to this many characters; the rest of it is skipped.
constexpr size_t OldLineLength = 255;

#pragma pack(push, 1)
// MRVCONV's data segment: the archive, the new archive written beside it, the copy of an
// earlier conversion, and the line between them.
struct ConvertData {
  rt::TextFileRec archive;     // "mrvarc.evt": read in the old layout, then renamed to the copy
  rt::TextFileRec newArchive;  // written beside the old one, then renamed to "mrvarc.evt"
  rt::TextFileRec copy;        // "MRVARC.old": an earlier conversion's, given up for this one's
  rt::Str<OldLineLength> line;
  uint8_t newArchiveUnfinished;  // the new archive is being written: a stop leaves it cut short
};
#pragma pack(pop)

// MRVCONV as its procedures see it: the machine, the run-time and its data segment.
class Mrvconv : public rt::Program {
 public:
  using rt::Program::Program;
  ConvertData& data() const { return DataAs<ConvertData>(); }
};

// The whole program: each line of the old archive split into a date line and a text line under
// the header "14", into a new archive beside the old one; then the old archive, whole as it
// stands, becomes "MRVARC.old" and the new one takes its name. An archive that already has the
// current layout, or that is read-only, is left as it is.
void ConvertArchive(Mrvconv& p);

// The program as it is installed on drive C:.
dos::ProgramImage Image();

}  // namespace convert
