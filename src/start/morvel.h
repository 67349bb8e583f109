#pragma once
#include <cstdint>

#include "dates/date_state.h"
#include "listview/editor_state.h"
#include "mainscreen/screen_input_state.h"
#include "mainscreen/search_state.h"
#include "mainscreen/visit_state.h"
#include "platform/runtime/program.h"
#include "resident/manager_state.h"
#include "start/residency_state.h"
#include "store/archive_state.h"
#include "store/store_state.h"
#include "video/video_state.h"

namespace morvel {

#pragma pack(push, 1)
// MORVEL's data segment: the single static instances of every subsystem, one struct each.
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
  tsr::ManagerState tsr;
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
