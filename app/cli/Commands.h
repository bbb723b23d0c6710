// fendro-cli's commands, one file each: each checks its options, runs its engine and maps
// the run's outcome to its output and exit status.
#pragma once

#include <string>

#include "Arguments.h"

namespace fendro::cli {

int RunSplit(const Arguments& args);
int RunJoin(const Arguments& args);
int RunChecksum(const Arguments& args);
int RunVerify(const Arguments& args);
int RunRepair(const Arguments& args);

// The directory of -o with its separator; raises "Directory not found: DIR".
std::string OutputDirectory(const std::string& dir);

}  // namespace fendro::cli
