#pragma once
// The built-in commands that work on files and memory. Each takes the words after its name and
// answers on the console, with DOS's own messages for what it cannot do.
#include "platform/shell/command_text.h"
#include "platform/shell/dos_calls.h"

namespace shell {

// DIR [path]: the entries of a directory (not the hidden or system ones), how many and their
// bytes, and the drive's free space. A directory lists all it holds; a name without an
// extension stands for any extension.
void Dir(DosCalls& dos, const Arguments& args);
// TYPE file: the file on the screen, up to its first Ctrl-Z (1Ah).
void Type(DosCalls& dos, const Arguments& args);
// DEL files: deletes the files a name or a template names; a whole directory after a question.
void Del(DosCalls& dos, const Arguments& args);
// REN files name: renames in the files' own directory, by a template for a template.
void Ren(DosCalls& dos, const Arguments& args);
// COPY source [target]: files (a name, a template, a directory's files, or a device such as
// CON, read up to Ctrl-Z) into a file, a directory (the current one when no target is given),
// by a template, or onto a device. Several sources into one file are joined. A file keeps its
// date and time; a copy that runs out of disk space is deleted.
void Copy(DosCalls& dos, const Arguments& args);
// MEM: every memory block with its segment, owner, use and size, then the free memory and the
// largest free block.
void Mem(DosCalls& dos, const Arguments& args);

}  // namespace shell
