// fendro-cli's command line: the usage text, the options as GNU getopt_long reads them, and
// the checks of their values. Exit statuses are here too, the one list of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SplitSetSizes.h"

namespace fendro::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;

// A command line that cannot be run as given: reported with a pointer to --help.
struct UsageError {
  std::string message;
};

enum class ProgressMode { Auto, On, Off };

struct Arguments {
  std::string command;
  std::vector<std::string> operands;
  std::optional<std::string> size;
  std::optional<std::string> parts;
  std::optional<std::string> preset;
  bool dryRun = false;
  std::optional<std::string> outputDir;
  bool noChecksumFile = false;
  bool noVerify = false;
  std::optional<std::string> jobs;   // digest threads
  std::optional<std::string> spare;  // spare parts of a split
  bool noRepair = false;
  std::optional<std::string> name;  // split: the set's base name
  std::optional<std::string> exec;  // split: the command run on each part
  bool inPlace = false;             // join: into the first part, deleting the others
  ProgressMode progress = ProgressMode::Auto;
};

// Reads the command line into args. Help, version and --list-presets act at once, as they
// are met: their exit status is returned. Raises UsageError.
std::optional<int> ParseArguments(int argc, char** argv, Arguments& args);

// The command's one operand (what: "a FILE"); raises UsageError for none or more.
void ExpectOperand(const Arguments& args, const char* what);
// The file the command works on, for a failure that names no file of its own.
const std::string& WorkingOn();

// The number of parts of -n: 1 to the largest part number.
std::int64_t ParsePartCount(const std::string& text);
// The part size of -s or --preset, the default without either; for -n, none: the splitter
// sizes the parts from the source it reads. Raises UsageError for more than one of them.
std::optional<TKib> PartSizeOf(const Arguments& args);
// The spare parts of --spare: 1 to 32768 (PAR2's recovery slices bound them); 0 without.
std::int32_t SparePartsOf(const Arguments& args);
// The number of digest threads asked for; fallback (the engine's own) when not given.
unsigned DigestWorkers(const Arguments& args, unsigned fallback);

}  // namespace fendro::cli
