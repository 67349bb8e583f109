#pragma once
// The programs every entry point puts on drive C:, so that at the prompt of any of them each of
// the others can be run as well. Like the entry points (*_main.cpp), it belongs to no layer: it
// stands on the host and on the programs, which the host itself never includes.
#include <vector>

#include "commands/mrvcmd.h"
#include "convert/mrvconv.h"
#include "host/guest/dos_program.h"
#include "hotkeys/mrvkeys.h"
#include "start/start_program.h"

namespace entry {

inline std::vector<host::DosProgram> DosPrograms() {
  return {{"MORVEL", morvel::Image()},
          {"MRVKEYS", hotkeys::Image()},
          {"MRVCONV", convert::Image()},
          {"MRVCMD", commands::Image()}};
}

}  // namespace entry
