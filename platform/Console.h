// What a console program needs of its system: its arguments as UTF-8, Ctrl-C and the like
// as a request to stop, whether a stream is a terminal, and the console beep.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace fendro {

// The program's arguments, argv[0] included, as UTF-8 (Windows passes argv in the ANSI
// code page, which cannot hold every file name).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Text written to a console shows UTF-8 as such (a no-op where that is the rule anyway).
void UseUtf8Console();

// From now on, Ctrl-C, termination, a closed terminal and the console's close turn into
// InterruptRequested() instead of ending the program, so that the running engine can stop
// after its block; a write to a closed pipe fails instead of ending it.
void InstallInterruptHandler();
bool InterruptRequested();

// Whether the stream is an interactive terminal (not a file or a pipe).
bool IsTerminal(std::FILE* stream);

// Whether a line written to the stream now would go through without waiting (a pipe with
// room for it, a file, a terminal). Where the system cannot tell, true.
bool TakesALineAtOnce(std::FILE* stream);

// The system beep of the given type, heard on the console.
void ConsoleBeep(int type);

}  // namespace fendro
