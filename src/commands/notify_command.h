#pragma once
#include <cstdint>
#include <string_view>

#include "commands/command_program.h"

namespace commands {

// /NOTIFY [FILE ...] [MORVEL's own arguments]: today's and tomorrow's events of each file (the
// visit's file when none is named), as the text of one desktop notification on handle 1, UTF-8:
// its summary on the first line, then a line an event. Nothing at all when there are none.
uint8_t NotifyCommand(Mrvcmd& p);

// The words of the notification.
constexpr std::string_view SummaryStart = "MORVEL: ";
constexpr std::string_view TodayWord = "Today";
constexpr std::string_view TomorrowWord = "Tomorrow";

}  // namespace commands
