#pragma once
#include <cstdint>

#include "datasegment/morvel.h"

namespace commands {

// A command's output is gathered here and written to its handle in few DOS calls.
constexpr uint16_t OutputBytes = 2048;
// Where a device's name is put for its open, and a key typed at the terminal is read.
constexpr uint16_t TypedLineBytes = 80;

#pragma pack(push, 1)
// What MRVCMD adds to MORVEL's data segment.
struct CommandState {
  uint16_t outputFill;
  uint16_t outputHandle;
  uint8_t output[OutputBytes];
  uint8_t typed[TypedLineBytes];
};

// MRVCMD's data segment: MORVEL's first, where its procedures look for it, then the commands'.
struct CommandData {
  morvel::MorvelData morvel;
  CommandState command;
};
#pragma pack(pop)

// MRVCMD as its commands see it: MORVEL's procedures work on it as on MORVEL.
class Mrvcmd : public morvel::Morvel {
 public:
  using morvel::Morvel::Morvel;
  CommandState& command() const { return DataAs<CommandData>().command; }
};

}  // namespace commands
