#include "mainscreen/commands.h"

#include "start/morvel.h"

namespace morvel {

AfterCommand RunCommand(Morvel& m, uint8_t scanCode) {
  (void)m;
  switch (scanCode) {
    case key::F2:
      return AfterCommand::ListAgain;
    default:
      return AfterCommand::Wait;
  }
}

}  // namespace morvel
