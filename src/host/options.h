#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/config.h"

namespace host {

struct Date {
  uint16_t year;
  uint8_t month;
  uint8_t day;
};

// The host options of an entry point. They begin with "--" and are taken out before the rest of
// the command line becomes the DOS program's.
struct Options {
  std::string driveC;                 // empty: the default folder
  std::optional<Date> date;           // empty: the host's local date
  machine::Config machine;
  std::optional<std::string> keys;    // a key script: run headless in virtual time
  bool screen = false;
  bool attrs = false;
  std::optional<std::string> substitute;  // KEY=CHORD
  std::string printer;                    // a host file, or "|COMMAND"; empty: lpt1.txt (printer_sink.h)
  bool help = false;
  bool version = false;
  std::vector<std::string> programArgs;   // what the DOS program gets, in order
};

struct ParseResult {
  Options options;
  std::string error;  // not empty: a usage error, this text says what
};

// Parses argv[1..]. --keys-file is read here, so that the script is in options.keys.
ParseResult ParseOptions(const std::vector<std::string>& args);

// The default folder of drive C: $XDG_DATA_HOME/morvel/c, else ~/.local/share/morvel/c.
std::string DefaultDriveC();

std::string UsageText(const std::string& program);

}  // namespace host
