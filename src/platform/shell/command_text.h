#pragma once
// The text work of the built-in commands, apart from DOS: how a command line splits into words
// and switches, and the lines of a directory listing.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/directory_search.h"
#include "platform/dos/host_drive.h"  // the attribute bits

namespace shell {

// The words after a command's name. DOS's delimiters part them (blanks, tabs, ',', ';', '='),
// and a '/' starts a switch, also inside a word ("DIR/W", "A.TXT/P").
struct Arguments {
  std::vector<std::string> words;
  std::vector<std::string> switches;  // each with its '/', as typed
};
Arguments SplitArguments(std::string_view text);
// The first switch that is none of `known` ("/B"), in either case; nothing when there is none.
std::optional<std::string> UnknownSwitch(const Arguments& args,
                                         std::initializer_list<std::string_view> known = {});

std::string Upper(std::string_view text);
bool HasWildcards(std::string_view name);
// A path's directory, with its separator ("C:\DIR\", "C:", or "" for none), and its final name.
std::pair<std::string, std::string> SplitPath(std::string_view path);

// The lines of a directory listing, laid out as MS-DOS 5 writes them:
//   "NAME     EXT      1234 03-15-94   9:31a"   a file: name, size, date, time (12-hour)
//   "SUB          <DIR>     03-15-94   9:31a"   a directory
//   "        3 file(s)       1234 bytes"          how many entries, and the bytes of the files
//   "                     1048576 bytes free"
std::string ListingLine(const dos::search::FoundEntry& entry);
std::string CountLine(uint32_t entries, uint64_t bytes);
std::string FreeLine(uint64_t bytes);

// The name a template makes of another: where the template ("????????BAK", see
// dos::search::Template) holds '?', the name's own character. "A.TXT" with "*.BAK" -> "A.BAK".
std::string ApplyTemplate(std::string_view pattern, std::string_view name);

}  // namespace shell
