#pragma once
// What every command of MRVCMD shares: its word taken off the command line, the output to its
// handles, the environment, and the event file opened as MORVEL opens it, password and all.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_program.h"

namespace commands {

// DOS's standard handles, which the host binds to Linux's standard streams.
constexpr uint16_t StandardInput = 0;
constexpr uint16_t StandardOutput = 1;
constexpr uint16_t StandardError = 2;

// The exit codes the commands share.
constexpr uint8_t Done = 0;
constexpr uint8_t Failed = 1;  // the message on handle 2 says why

// The command word, taken off the command line in upper case, so that the rest reads as the
// command's own (MORVEL's arguments count from the word after it); empty when there is none.
std::string TakeCommandWord(Mrvcmd& p);

// Bytes gathered for `handle` and written to it in few DOS calls; a write to another handle, and
// Flush, send what waits first.
void WriteBytes(Mrvcmd& p, uint16_t handle, std::string_view bytes);
// Text of the PC's code page written as UTF-8, each byte as the PC's screen shows it.
void WriteText(Mrvcmd& p, uint16_t handle, std::string_view cp437);
void Flush(Mrvcmd& p);
// A line of text on handle 2, ended by a line feed, as Linux's tools end their messages.
void Complain(Mrvcmd& p, std::string_view cp437);

// Whether the handle is a character device (IOCTL 4400h, bit 7): a terminal behind it.
bool IsDevice(Mrvcmd& p, uint16_t handle);
// A variable of the program's environment; empty when it is not there.
std::optional<std::string> EnvironmentValue(Mrvcmd& p, std::string_view name);

// The messages of the event file's opening.
constexpr std::string_view NoTerminalText =
    " is password protected, and there is no terminal to ask the password on.";
constexpr std::string_view PasswordPrompt = "Please enter the password: ";
// The device of the user's terminal, where a password is read: opened by name, and read raw
// (IOCTL 4401h, bit 5), so that no key shows.
constexpr std::string_view TerminalDevice = "TTY";

// MORVEL's arguments read as a visit reads them, then the event file opened for reading, its
// header parsed and, for a protected file, the password asked at the terminal: the file is then
// at its first record, and `Done` is given. Otherwise a message on handle 2 and `Failed`: a
// missing file (as MORVEL says it), a protected file with no terminal or a password not given.
uint8_t OpenCommandEventFile(Mrvcmd& p);
// The same for the event file `name`, MORVEL's arguments already read (a command of several files).
uint8_t OpenNamedEventFile(Mrvcmd& p, std::string_view name);
// The event files MORVEL's arguments name, in their order, as a visit reads them (a word without
// a "-" is a file; with more than a visit reads, none is), else the visit's own file. MORVEL's
// arguments already read.
std::vector<std::string> NamedEventFiles(Mrvcmd& p);

}  // namespace commands
