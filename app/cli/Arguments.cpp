/*
 * Turns the command line into an Arguments record, then turns its texts into numbers on request.
 * ParseArguments only sorts what getopt_long finds into strings and flags; it judges neither a
 * value nor whether an option suits the command. The functions after it check one value each when
 * a command asks for it, and a bad one leaves as a UsageError. ExpectOperand also keeps the
 * operand in a string shared across the file, which WorkingOn hands out, so it has to run before
 * that string means anything.
 */
#include "Arguments.h"

#include <getopt.h>

#include <string_view>

#include "MPartSize.h"
#include "Output.h"
#include "SplitSetSizes.h"

namespace fendro::cli {

namespace {

// Split around the default part size, which comes from the rule itself.
const char kUsageToSize[] =
    "Usage: fendro-cli COMMAND [OPTIONS]\n"
    "Cut a file into numbered parts, join a set of parts, or checksum a file or a set.\n"
    "\n"
    "Commands:\n"
    "  split FILE [-s|--size SIZE | -n|--parts N | --preset NAME]\n"
    "             [-o|--output-dir DIR] [--dry-run] [--no-checksum-file]\n"
    "             [--name NAME] [--exec CMD]\n"
    "      Cut FILE into parts FILE.001, FILE.002, ... of SIZE each, default ";
const char kUsageFromSize[] =
    "\n"
    "      kilobytes, in DIR (default: the directory of FILE). Every part of an older\n"
    "      set of the same name is deleted first, whatever its number, as stderr\n"
    "      says before. Prints the path of each part written. Also writes\n"
    "      FILE.sha256, the parts' SHA-256 digests as sha256sum writes them, unless\n"
    "      --no-checksum-file is given.\n"
    "      A FILE that changes while it is split fails the split.\n"
    "      SIZE is in kilobytes of 1024 bytes, or a number with a unit: K, M, G, T\n"
    "      (powers of 1024) or KB, MB, GB, TB (powers of 1000), rounded down to whole\n"
    "      kilobytes. -n cuts FILE into N parts of equal size but the last;\n"
    "      --preset takes the size of a medium (see --list-presets).\n"
    "      --dry-run prints the size and name of each part that would be written,\n"
    "      the set in one line, and warnings about DIR; it writes nothing.\n"
    "      --spare K also writes K spare parts, PAR2 files FILE.par2 and\n"
    "      FILE.volE+M.par2, each as large as a part: any K parts of the set can\n"
    "      later be rebuilt from them, by 'repair', by 'join' or by par2. For a\n"
    "      stream they are computed at its end, from the parts read back.\n"
    "      FILE \"-\" is standard input; it, a pipe, a FIFO or a device is read to its\n"
    "      end and needs -s or --preset (its size is unknown, so -n cannot be used).\n"
    "      --name NAME names the set NAME.001, ... (needed for \"-\").\n"
    "      --exec CMD runs '/bin/sh -c CMD fendro PART' after each part is written,\n"
    "      the part's path also in $FENDRO_PART and its number in $FENDRO_PART_NUMBER,\n"
    "      and at the end on the checksum file; a CMD that fails stops the split.\n"
    "  join FIRST.001 [-o|--output-dir DIR | -o -] [--no-verify] [--no-repair]\n"
    "                 [--in-place]\n"
    "      Join FIRST.001, FIRST.002, ... into one file in DIR (default: the set's\n"
    "      directory), named as the set without \".001\"; when that name is taken,\n"
    "      \".joined\", then \".joined.2\", \".joined.3\", ... is appended. A set with a\n"
    "      missing part is refused, and so is a part changed since the join began.\n"
    "      Prints the path written, and on stderr whether the parts were checked.\n"
    "      When the set has a checksum file (FIRST.sha256, .md5 or .sfv), every part\n"
    "      is checked against it during the join, and a bad part stops it;\n"
    "      --no-verify skips the check.\n"
    "      When the set has spare parts (FIRST.par2), missing and damaged parts are\n"
    "      rebuilt first, and said so; when too many are bad the join fails before\n"
    "      writing anything. --no-repair joins the set as it is.\n"
    "      -o - writes the joined bytes to standard output, each part only once it is\n"
    "      checked. --in-place turns the first part into the joined file and deletes\n"
    "      each other part once appended (needs a checksum file; no second copy; a\n"
    "      join stopped half way is finished by running it again).\n"
    "  checksum PATH\n"
    "      Print the 32-bit checksum of PATH as eight hexadecimal digits. For a \".001\"\n"
    "      file, the checksum of the whole set, equal to that of the file it was cut from.\n"
    "      Reads no checksum file.\n"
    "  verify FIRST.001 | verify FIRST.sha256\n"
    "      Check every part of a set against its checksum file (.sha256, .md5 or .sfv):\n"
    "      one line per part (OK, MISSING, WRONG SIZE, DAMAGED, UNLISTED, UNREADABLE),\n"
    "      bad parts first, then a summary. Exit status 0 only when every part is good.\n"
    "      A set with spare parts (FIRST.par2) is checked with them too, with or\n"
    "      without a checksum file, and a line says whether it can be repaired.\n"
    "  repair FIRST.001 | repair FIRST.par2\n"
    "      Rebuild the missing and damaged parts of a set from its spare parts, in\n"
    "      place, each checked before it takes its name; prints the parts rebuilt.\n"
    "      When too many are bad, nothing is written.\n"
    "\n"
    "Options:\n"
    "      --list-presets  show the presets' names and sizes and exit\n"
    "      --jobs N   compute digests in N threads (default: 2 for split, one per\n"
    "                 processor core for join and verify)\n"
    "  -q, --quiet    show no progress line\n"
    "      --progress show the progress line on stderr even when it is not a terminal\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Exit status: 0 success, 1 failure (also when the output could not be written),\n"
    "2 usage error, 130 interrupted (Ctrl-C, SIGTERM, SIGHUP).\n"
    "A split or join that fails or is interrupted deletes what it wrote (an older set it\n"
    "replaced stays deleted); a set without its checksum file is unchecked.\n"
    "A split or join of a set that another run is splitting or joining fails at once.\n";

// Puts the default size in decimal between the two halves, so the help follows kDefaultPartSizeKib
// when it changes. The first half ends in a space and the second begins with a line break; both
// edges must stay so for the number to sit well in its sentence.
std::string Usage() {
  return kUsageToSize + std::to_string(kDefaultPartSizeKib) + kUsageFromSize;
}

// Empty until ExpectOperand has accepted the operands, so a failure before that finds no name
// here.
std::string workingOn;

enum OptionCode {
  // Codes for the options that have no short letter. They start above every character value, so
  // none can be mistaken for a letter, for ':' or '?', or for the 1 that marks an operand.
  kOptionProgress = 256,
  kOptionPreset,
  kOptionListPresets,
  kOptionDryRun,
  kOptionNoChecksumFile,
  kOptionNoVerify,
  kOptionJobs,
  kOptionSpare,
  kOptionNoRepair,
  kOptionName,
  kOptionExec,
  kOptionInPlace
};

// The leading "-" makes getopt_long return each operand as code 1 with its text in optarg, instead
// of moving operands to the end. The ":" must come right after it to count as the request for ':'
// codes; a colon after a letter means that the letter takes a value.
const char kShortOptions[] = "-:s:n:o:qhV";  // operands in place; missing values reported as ':'
// With a null third field getopt_long returns the fourth, so an option with a short twin gives the
// twin's letter and one case serves both. The row of zeros ends the table and must stay last.
const option kLongOptions[] = {
    {"size", required_argument, nullptr, 's'},
    {"parts", required_argument, nullptr, 'n'},
    {"preset", required_argument, nullptr, kOptionPreset},
    {"list-presets", no_argument, nullptr, kOptionListPresets},
    {"dry-run", no_argument, nullptr, kOptionDryRun},
    {"output-dir", required_argument, nullptr, 'o'},
    {"quiet", no_argument, nullptr, 'q'},
    {"progress", no_argument, nullptr, kOptionProgress},
    {"no-checksum-file", no_argument, nullptr, kOptionNoChecksumFile},
    {"no-verify", no_argument, nullptr, kOptionNoVerify},
    {"jobs", required_argument, nullptr, kOptionJobs},
    {"spare", required_argument, nullptr, kOptionSpare},
    {"no-repair", no_argument, nullptr, kOptionNoRepair},
    {"name", required_argument, nullptr, kOptionName},
    {"exec", required_argument, nullptr, kOptionExec},
    {"in-place", no_argument, nullptr, kOptionInPlace},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// What was given as the option that getopt_long just refused.
std::string RefusedOption(char** argv) {
  const std::string_view given = argv[optind - 1];
  // A long option is named without its value: "--dry-run=5" is reported as "--dry-run". Without a
  // "=" find yields npos, and substr then keeps the whole argument.
  if (given.starts_with("--"))
    return std::string(given.substr(0, given.find('=')));
  // Short options can be run together, so the argument may hold more than the refused letter: for
  // "-qx" optopt is 'x' and the message names "-x".
  return std::string("-") + static_cast<char>(optopt);
}

// GNU getopt_long decides what is an option and what its value, as in every GNU tool:
// "-o -V" gives the directory "-V"; options may follow the operands; "--" ends them.
// Help and version act at once, as they are met.
}  // namespace

// Empty result: the command goes on. A status: the output asked for has been printed and the
// caller has only to exit with it. getopt_long keeps its place in the global optind, so this is
// meant for one pass over one command line. For "split -n 4 a.bin" the command is "split", parts
// is "4" and the operands are "a.bin" alone.
std::optional<int> ParseArguments(int argc, char** argv, Arguments& args) {
  // Silences getopt_long's own messages on stderr; a refusal is told through UsageError alone.
  opterr = 0;
  const auto operand = [&args](std::string text) {
    if (args.command.empty())
      args.command = std::move(text);
    else
      args.operands.push_back(std::move(text));
  };
  for (;;) {
    const int code = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
    // Comes at the end of the arguments and also at "--", which may leave operands unread for the
    // loop at the end.
    if (code == -1)
      break;
    switch (code) {
      case 1:
        operand(optarg);
        break;
      case 's':
        args.size = optarg;
        break;
      // The raw text is kept: "--parts=" stores an empty string, which is not the same as no
      // option and is refused later by ParsePartCount. When such an option is repeated, the last
      // value replaces the earlier ones.
      case 'n':
        args.parts = optarg;
        break;
      case kOptionPreset:
        args.preset = optarg;
        break;
      case kOptionDryRun:
        args.dryRun = true;
        break;
      case kOptionListPresets:
        for (const TPreset& preset : Presets())
          PrintLine(PresetLine(preset));
        return kExitOk;
      case 'o':
        args.outputDir = optarg;
        break;
      // Shares its field with --progress, so of the two the one given last decides.
      case 'q':
        args.progress = ProgressMode::Off;
        break;
      case kOptionProgress:
        args.progress = ProgressMode::On;
        break;
      case kOptionNoChecksumFile:
        args.noChecksumFile = true;
        break;
      case kOptionNoVerify:
        args.noVerify = true;
        break;
      case kOptionJobs:
        args.jobs = optarg;
        break;
      case kOptionSpare:
        args.spare = optarg;
        break;
      case kOptionNoRepair:
        args.noRepair = true;
        break;
      case kOptionName:
        args.name = optarg;
        break;
      case kOptionExec:
        args.exec = optarg;
        break;
      case kOptionInPlace:
        args.inPlace = true;
        break;
      // An error earlier on the line has already been raised by now, while anything after this
      // option is never looked at.
      case 'h':
        Print(Usage());
        return kExitOk;
      case 'V':
        PrintLine(std::string("fendro-cli ") + FENDRO_VERSION);
        return kExitOk;
      // A value is missing. Without the colon at the head of kShortOptions this would arrive as
      // '?' and look like an unknown option.
      case ':':
        throw UsageError{"option '" + RefusedOption(argv) + "' needs a value"};
      default: {
        const std::string given = argv[optind - 1];
        // For a long option optopt tells two refusals apart: it is 0 when the name is unknown or
        // ambiguous, and holds the option's code when a value was given to one that takes none, as
        // in "--quiet=1".
        if (given.starts_with("--") && given.find('=') != std::string::npos && optopt != 0)
          throw UsageError{"option '" + RefusedOption(argv) + "' takes no value"};
        if (given.starts_with("--"))
          throw UsageError{"unknown or ambiguous option '" + RefusedOption(argv) + "'"};
        throw UsageError{"unknown option '" + RefusedOption(argv) + "'"};
      }
    }
  }
  // What follows "--" is taken as operands even when it begins with a dash: "split -- -x" splits a
  // file named "-x".
  for (int i = optind; i < argc; ++i)
    operand(argv[i]);
  return std::nullopt;
}

// Once this returns there is exactly one operand. The commands read operands[0] without a check of
// their own, so they have to call it first.
void ExpectOperand(const Arguments& args, const char* what) {
  if (args.operands.empty())
    throw UsageError{"'" + args.command + "' needs " + what};
  if (args.operands.size() > 1)
    throw UsageError{"unexpected argument '" + args.operands[1] + "'"};
  workingOn = args.operands[0];
}

const std::string& WorkingOn() {
  return workingOn;
}

std::int64_t ParsePartCount(const std::string& text) {
  std::int64_t value = 0;
  for (const char c : text) {
    // Digits alone pass: a sign, a blank or a unit is refused, while leading zeros are harmless,
    // "007" being 7.
    if (c < '0' || c > '9')
      throw UsageError{"invalid number of parts '" + text + "'"};
    value = value * 10 + (c - '0');
    // Checked after every digit, so value is at most 2147483647 before the next step and
    // 21474836479 after it, which 64 bits hold however long the text is.
    if (value > INT32_MAX)
      throw UsageError{"at most 2147483647 parts, not '" + text + "'"};
  }
  // An empty text never enters the loop, and "000" comes out of it as 0; both end here.
  if (text.empty() || value == 0)
    throw UsageError{"the number of parts must be at least 1"};
  return value;
}

std::optional<TKib> PartSizeOf(const Arguments& args) {
  // Each option counts as 1 when present, so "-s 10 -n 3" gives 2 and is refused before either
  // value is read.
  if (int{args.size.has_value()} + args.parts.has_value() + args.preset.has_value() > 1)
    throw UsageError{"give only one of -s, -n and --preset"};
  if (args.preset) {
    const TPreset* preset = FindPreset(*args.preset);
    if (preset == nullptr)
      throw UsageError{"unknown preset '" + *args.preset + "' (see --list-presets)"};
    return preset->Kib;
  }
  // The only way to an empty result. RunSplit relies on that when it then reads args.parts, whose
  // text is not checked here.
  if (args.parts)
    return std::nullopt;
  if (!args.size)
    return kDefaultPartSizeKib;
  const TPartSizeResult result = ParsePartSizeText(*args.size);
  // The parser reports a bad size in its result; its own words become the usage error.
  if (!result.Ok())
    throw UsageError{result.Error};
  return result.Kib;
}

std::int32_t SparePartsOf(const Arguments& args) {
  if (!args.spare)
    return 0;
  const std::string& text = *args.spare;
  std::int32_t value = 0;
  for (const char c : text) {
    // The bound is tested before the multiplication, so value never exceeds 32768 * 10 + 9 =
    // 327689 and cannot overflow. "32769" leaves the loop and fails the range check below;
    // "327690" is stopped here at its sixth digit.
    if (c < '0' || c > '9' || value > 32768)
      throw UsageError{"invalid number of spare parts '" + text + "'"};
    value = value * 10 + (c - '0');
  }
  if (text.empty() || value == 0 || value > 32768)
    throw UsageError{"the number of spare parts must be 1 to 32768, not '" + text + "'"};
  return value;
}

unsigned DigestWorkers(const Arguments& args, unsigned fallback) {
  // The fallback is handed back as it is; the limit of 1024 applies only to a number given with
  // --jobs.
  if (!args.jobs)
    return fallback;
  const std::string& text = *args.jobs;
  unsigned value = 0;
  for (const char c : text) {
    // A value above 1000 with one more digit would be at least 10010, far over the limit, so
    // stopping here refuses nothing valid: "1024" has reached only 102 before its last digit.
    if (c < '0' || c > '9' || value > 1000)
      throw UsageError{"invalid number of jobs '" + text + "'"};
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (text.empty() || value == 0 || value > 1024)
    throw UsageError{"the number of jobs must be 1 to 1024, not '" + text + "'"};
  return value;
}

}  // namespace fendro::cli
