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
// MRVCONV's data segment: the archive, its copy, and the line between them.
struct ConvertData {
  rt::TextFileRec archive;  // "mrvarc.evt": read in the old layout, rewritten in the current one
  rt::TextFileRec copy;     // "MRVARC.old": the old archive line for line
  rt::Str<OldLineLength> line;
};
#pragma pack(pop)

// MRVCONV as its procedures see it: the machine, the run-time and its data segment.
class Mrvconv : public rt::Program {
 public:
  using rt::Program::Program;
  ConvertData& data() const { return DataAs<ConvertData>(); }
};

// The whole program: the old archive copied to "MRVARC.old", then rewritten from the copy with
// the header "14" and each old line split into a date line and a text line.
void ConvertArchive(Mrvconv& p);

// The program as it is installed on drive C:.
dos::ProgramImage Image();

}  // namespace convert
