#pragma once
#include <cstdint>

#include "platform/runtime/text_file.h"

namespace morvel {

#pragma pack(push, 1)
// The archive of flushed events and the answer to the flush notice's question.
struct ArchiveState {
  uint8_t ArchiveRequested;  // the last flush notice was answered with Y or y

  // Our own:
  rt::TextFileRec archiveRec;  // "MRVARC.EVT", opened afresh for every archived event
};
#pragma pack(pop)

}  // namespace morvel
