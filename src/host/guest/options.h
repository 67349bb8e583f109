#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/settings.h"
#include "platform/machine/config.h"

namespace host {

struct Date {
  uint16_t year;
  uint8_t month;
  uint8_t day;
};

// A time of day by the wall clock, to the minute.
struct TimeOfDay {
  uint8_t hour;    // 0 to 23
  uint8_t minute;  // 0 to 59
  bool operator==(const TimeOfDay&) const = default;
};

// A command of MORVEL's for the Linux side (--list and its kind): MRVCMD run on the machine with
// its word, instead of the entry point's program, its handles 0, 1 and 2 on Linux's standard
// streams. The program arguments follow the command's own words.
struct CommandRun {
  std::string option;                // "--list", for usage errors
  std::string word;                  // "/LIST"
  std::vector<std::string> words;    // the command's own words after it, from other options
  std::optional<std::string> input;  // a host file as handle 0 ("-": standard input as it is)
  bool toDesktop = false;            // what handle 1 is given becomes a desktop notification
};

// The host options of an entry point. They begin with "--" and are taken out before the rest of
// the command line becomes the DOS program's.
struct Options {
  std::string driveC;        // empty: the default folder
  std::optional<Date> date;  // empty: the host's local date
  machine::Config machine;
  std::optional<std::string> keys;  // a key script: run headless in virtual time
  bool screen = false;
  bool attrs = false;
  std::optional<std::string> substitute;    // KEY=CHORD
  std::string printer;                      // a host file, or "|COMMAND"; empty: lpt1.txt (printer_sink.h)
  bool overShell = false;                   // MORVEL resident over the user's own shell
  std::optional<std::string> shellCommand;  // with overShell: run by /bin/sh -c instead of $SHELL
  std::vector<TimeOfDay> popUpAt;           // with overShell: the hot key pressed at these times
  bool help = false;
  bool version = false;
  std::optional<CommandRun> command;
  std::optional<std::string> importYears;  // --years: how far --import-ics expands an open series
  std::vector<std::string> programArgs;    // what the DOS program gets, in order
  // Set by the session, not by an option: what DOS is booted with beyond the drive and the date.
  std::optional<dos::HostStreams> streams;
  std::vector<std::string> environment;
};

// One host option, as the parser takes it and as --help shows it: both read the one table, so
// that they cannot disagree.
struct HostOption {
  std::string_view name;   // "--drive-c"
  std::string_view value;  // what --help calls its value ("DIR"); empty: it takes none
  std::string_view help;   // what --help says of it; '\n' between lines
  // Sets the option from its value (empty for an option that takes none); returns the usage
  // error, or an empty text.
  std::string (*apply)(Options& options, const std::string& value);
};

// For a command's option: the command the options run, `word` (an option's usage error when
// another command was asked for already).
std::string SetCommand(Options& options, std::string_view option, std::string_view word);

// Every host option, in the order --help lists them.
std::span<const HostOption> HostOptions();

struct ParseResult {
  Options options;
  std::string error;  // not empty: a usage error, this text says what
};

// Parses argv[1..]. A value follows its option as the next argument or after "=". --keys-file
// is read here, so that the script is in options.keys.
ParseResult ParseOptions(const std::vector<std::string>& args);

// The default folder of drive C: $XDG_DATA_HOME/morvel/c, else ~/.local/share/morvel/c.
std::string DefaultDriveC();

// The host options' part of --help: one entry per option of the table, its help beside it.
std::string HostOptionsHelp();

}  // namespace host
