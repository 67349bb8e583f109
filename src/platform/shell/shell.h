#pragma once
// The command interpreter, C:\COMMAND.COM: a native program that talks to DOS through INT 21h
// alone.
//
// Started with the tail "/C command line" it runs that command; when the program ends it ends
// too, with the program's exit code, unless the program stayed resident (function 31h): then it
// shows its prompt and goes on reading commands. Started without /C it reads commands from the
// start.
//
// The prompt is the current directory and ">" ("C:\>"); a line is read with function 0Ah, so
// DOS waits in its console input with InDOS at 1 and calls INT 28h while waiting. A command's
// output is followed by an empty line before the next prompt, as DOS leaves it. Commands (a
// built-in's name may be followed at once by "." or "\": "CD\", "CD..", "ECHO."):
//   EXIT            ends the interpreter with the exit code of the last program (0 if none)
//   CLS             clears the screen
//   VER             shows the DOS version
//   CD [dir]        shows or changes the current directory (also CHDIR)
//   ECHO [text]     shows the text; alone, whether echo is on; ECHO ON and OFF (off: no prompt)
//   DIR, TYPE, DEL (ERASE), REN (RENAME), COPY, MEM   see commands.h
//   C:              stays on drive C:; another drive is "Invalid drive specification"
//   name [args]     runs a program: name as given, else name.COM and name.EXE, in the current
//                   directory and then in the root of C:. The tail handed over is the rest of
//                   the line from the space after the name.
// Unknown names give "Bad command or file name"; a program that cannot be started under /C ends
// the interpreter with CannotStart. Ctrl-C at the prompt drops the line; while a program runs
// the interpreter's INT 23h ends that program. Everything goes through INT 21h (and INT 10h
// for CLS); MEM reads the memory control blocks in memory from the first one function 52h
// gives.
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/dos/errors.h"
#include "platform/dos/programs.h"

namespace shell {

constexpr std::string_view CommandPath = "C:\\COMMAND.COM";
constexpr std::string_view RunSwitch = "/C";
constexpr int CannotStart = 255;  // the command could not be started at all

dos::ProgramImage CommandInterpreter();

// What the interpreter says of a program that exec could not start: too big, or no program.
std::string_view CannotStartText(dos::Error error);

// Puts the interpreter on a DOS's drive C: as CommandPath.
void Install(dos::Dos& dos);
// Hands a command line to the interpreter installed there ("/C command line") and gives its
// exit code: the program's, or CannotStart; when the program stayed resident, the code of the
// interpreter's EXIT. How the host runs a program, as a user would at the prompt.
int Run(dos::Dos& dos, std::string_view commandLine);

}  // namespace shell
