// What the window program needs of its system beyond what Qt gives in the form it needs: a
// console to answer --help on, the system's own beep, and the shell its users type into.
#pragma once

namespace fendro {

// A program without a console of its own (a Windows window program) that writes to stdout or
// stderr: a stream that goes nowhere is pointed at the console the program was started from,
// when there is one; a stream already going to a console, a pipe or a file stays as it is.
// A no-op where every program has its standard streams (POSIX).
void UseParentConsole();

// The system's own beep of the given type (kBeepSimple, kBeepAsterisk); false where the
// system has none of its own and the windowing toolkit's serves (POSIX: the display's bell).
bool SystemBeep(int type);

// The command shell a user of the system types into, for the commands the window shows:
// POSIX sh (cat), or Windows' Command Prompt (copy /b; PowerShell's copy is another command).
enum class TUserShell { Posix, CommandPrompt };
#ifdef _WIN32
inline constexpr TUserShell kUserShell = TUserShell::CommandPrompt;
#else
inline constexpr TUserShell kUserShell = TUserShell::Posix;
#endif

}  // namespace fendro
