#pragma once
#include <cstdint>
#include <string_view>

#include "commands/command_program.h"

// MRVCMD's iCalendar commands: the event file as a calendar and a calendar into the event file,
// with the event file read and written by the store alone.

namespace commands {

// /EXPORT [MORVEL's own arguments, FILE ...]: the events of each file (the default event file
// when none is named), in the files' order, as one calendar on handle 1. A record whose date is
// not one (a deleted record, a line typed over) is left out and named on handle 2.
uint8_t ExportCommand(Mrvcmd& p);

// /IMPORT [/YEARS:N] [MORVEL's own arguments]: the calendar on handle 0 added to the event file,
// all of it or nothing, and a report of what was added, skipped and cut on handle 1. An open-ended
// series stands for its dates from today on for N years (DefaultYears unless given).
uint8_t ImportCommand(Mrvcmd& p);

constexpr int DefaultYears = 2;
constexpr std::string_view YearsOption = "/YEARS:";
// A new event file gets what the first-run set-up suggests and the user most often keeps: 14
// days notice and no password.
constexpr int16_t NewFileDaysNotice = 14;

}  // namespace commands
