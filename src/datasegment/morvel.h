#pragma once
// MORVEL's static data, below every one of its subsystems: each of them includes this file to
// reach its state, and the state structs (one file each, beside this one) include nothing of
// the subsystems, so no subsystem depends on another through its data.
#include <cstdint>

#include "datasegment/archive_state.h"
#include "datasegment/date_state.h"
#include "datasegment/editor_state.h"
#include "datasegment/manager_state.h"
#include "datasegment/residency_state.h"
#include "datasegment/screen_input_state.h"
#include "datasegment/search_state.h"
#include "datasegment/store_state.h"
#include "datasegment/video_state.h"
#include "datasegment/visit_state.h"
#include "platform/runtime/program.h"

namespace morvel {

#pragma pack(push, 1)
// MORVEL's data segment: the single static instances of every subsystem, one struct each.
// Their members follow one scheme. A value the system's procedures name has that name as it
// stands (DateBuffer, NextSlot, VideoSegment), UpperCamelCase, so that a step reads the same in
// the code; the values this program adds to them (its file records, the sort's temporaries,
// what it keeps for a file of more than 600 records) have lowerCamelCase names and stand after
// the system's, under "Our own:".
struct MorvelData {
  VideoState video;
  ColourSettings colours;
  KeyInputState input;
  DateState dates;
  StoreState store;
  VisitState visit;
  PrinterState printer;
  SearchState search;
  EditorState editor;
  ArchiveState archive;
  ResidencyState residency;
  resident::ManagerState manager;
};
#pragma pack(pop)

// MORVEL as its procedures see it: the machine, the run-time and its data segment.
class Morvel : public rt::Program {
 public:
  using rt::Program::Program;
  MorvelData& data() const { return DataAs<MorvelData>(); }
  VideoState& video() const { return data().video; }
  ColourSettings& colours() const { return data().colours; }
  KeyInputState& input() const { return data().input; }
  DateState& dates() const { return data().dates; }
  StoreState& store() const { return data().store; }
  VisitState& visit() const { return data().visit; }
  PrinterState& printer() const { return data().printer; }
  SearchState& search() const { return data().search; }
  EditorState& editor() const { return data().editor; }
  ArchiveState& archive() const { return data().archive; }
};

}  // namespace morvel
