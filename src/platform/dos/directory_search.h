#pragma once
// Directory searches (functions 4Eh and 4Fh) and file times (5700h, 5701h): the text work and
// the packed forms, apart from the drive. Kernel::FindFirst and FindNext (directory_services.cpp)
// list a directory of drive C: through them.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/errors.h"

namespace dos::search {

constexpr size_t TemplateLength = 11;  // "NAME    EXT", as a file control block holds a name

#pragma pack(push, 1)
// The disk transfer area as functions 4Eh and 4Fh fill it. The first 21 bytes are DOS's own, to
// go on with the search: here the drive, the template, the attributes searched for and the
// number of the search.
struct FoundEntry {
  uint8_t drive;                 // 00h: 1 = A:
  char pattern[TemplateLength];  // 01h: the template, '?' for each place a wildcard covers
  uint8_t searchAttributes;      // 0Ch
  uint16_t searchNumber;         // 0Dh: which search of the kernel's this is
  uint8_t reserved0F[6];
  uint8_t attributes;  // 15h: of the entry found
  uint16_t time;       // 16h: packed as function 5700h gives it
  uint16_t date;       // 18h
  uint32_t size;       // 1Ah
  char name[13];       // 1Eh: "NAME.EXT", zero-terminated
};
#pragma pack(pop)
static_assert(sizeof(FoundEntry) == 43);
static_assert(offsetof(FoundEntry, searchAttributes) == 0x0C);
static_assert(offsetof(FoundEntry, attributes) == 0x15);
static_assert(offsetof(FoundEntry, time) == 0x16);
static_assert(offsetof(FoundEntry, date) == 0x18);
static_assert(offsetof(FoundEntry, size) == 0x1A);
static_assert(offsetof(FoundEntry, name) == 0x1E);

// A final name of a search, with its wildcards, as a template: the base and the extension
// blank-padded to 8 and 3, each '*' filling the rest of its part with '?' ("*.TXT" ->
// "????????TXT"). Letters are upper-cased and parts cut to their length. Nothing: a name that
// is no name (empty, two dots, a character DOS reserves).
std::optional<std::string> Template(std::string_view name);
// A template back as a name: "A???????T??" -> "A???????.T??", "README     " -> "README".
std::string NameOf(std::string_view pattern);
// Whether a DOS name ("A.TXT", "." or "..") fits a template: '?' takes any character, a blank
// included.
bool Fits(std::string_view pattern, std::string_view name);
// The attributes rule of a search: an entry that is hidden, system or a directory is found only
// when the search asks for that attribute too; read-only and archive entries always are. A
// search for the volume label alone (08h) finds only the label.
bool AttributesFit(uint8_t searched, uint8_t entry);

// A date and time packed as DOS keeps them: time bits 15-11 the hour, 10-5 the minute, 4-0 the
// seconds halved; date bits 15-9 the years since 1980, 8-5 the month, 4-0 the day.
struct PackedTime {
  uint16_t time = 0;
  uint16_t date = 0;
  bool operator==(const PackedTime&) const = default;
};
// A local time into that form. Before 1980 gives 1 January 1980, 00:00; after 2107 the last
// moment DOS can give.
PackedTime Pack(const std::tm& local);
// The fields as they are packed (tm_isdst -1): mktime makes a time of them, carrying a field
// out of range (a month 13, a day 0) into the next, as DOS stores whatever it is given.
std::tm Unpack(PackedTime packed);

}  // namespace dos::search
