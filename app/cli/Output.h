// fendro-cli's output: stdout holds the result alone (the listing of paths, a checksum, the
// parts' states), closed at exit as GNU tools close it; stderr holds messages.
#pragma once

#include <string>

#include "SplitSetChecksums.h"

namespace fendro::cli {

// Written to stdout; a failed write is remembered for CloseStdout.
void Print(const std::string& text);
void PrintLine(const std::string& text);
// Sends what stdout holds; a failure is remembered as a failed write is.
void FlushStdout();
// Flushes and closes stdout; false when anything written may not have arrived, with the
// reason in StdoutError().
bool CloseStdout();
// The first failed write to stdout, as errno; 0 while every write went through.
int StdoutError();

// "fendro-cli: MESSAGE" on stderr.
void Fail(const std::string& message);
// What a run says beside its result, on stderr, so that stdout stays the result alone.
void Note(const std::string& message);

// A path as a line of the listing shows it: escaped as GNU tools escape a name holding a
// backslash or a newline, so that every path takes one line.
std::string Shown(const std::string& path);
// "FIRST  PATH\n", as a line of a checksum file, a backslash before it when the path is
// escaped.
std::string ShownLine(const std::string& first, const std::string& path);

// The first lines of a checksum file that were not understood, on stderr with their
// numbers, then how many more there are.
void WarnOfChecksumLines(const TSetChecksums& sums);

}  // namespace fendro::cli
