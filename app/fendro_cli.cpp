// fendro-cli: the command-line companion. Drives the same engines as the window, for
// scripts, servers and batch use.
#include <getopt.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Console.h"
#include "Exceptions.h"
#include "Files.h"
#include "Gui.h"
#include "MChecksum.h"
#include "MChecksumFile.h"
#include "MJoin.h"
#include "MPartSize.h"
#include "MProgressText.h"
#include "MSplit.h"
#include "MUtil.h"
#include "MVerify.h"
#include "Path.h"

namespace {

using namespace fendro;

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

constexpr std::int32_t kDefaultPartSizeKb = 1400;

const char kUsage[] =
    "Usage: fendro-cli COMMAND [OPTIONS]\n"
    "Cut a file into numbered parts, join a set of parts, or checksum a file or a set.\n"
    "\n"
    "Commands:\n"
    "  split FILE [-s|--size SIZE | -n|--parts N | --preset NAME]\n"
    "             [-o|--output-dir DIR] [--dry-run] [--no-checksum-file]\n"
    "      Cut FILE into parts FILE.001, FILE.002, ... of SIZE each, default 1400\n"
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
    "  join FIRST.001 [-o|--output-dir DIR] [--no-verify]\n"
    "      Join FIRST.001, FIRST.002, ... into one file in DIR (default: the set's\n"
    "      directory), named as the set without \".001\"; when that name is taken,\n"
    "      \".joined\", then \".joined.2\", \".joined.3\", ... is appended. A set with a\n"
    "      missing part is refused, and so is a part changed since the join began.\n"
    "      Prints the path written, and on stderr whether the parts were checked.\n"
    "      When the set has a checksum file (FIRST.sha256, .md5 or .sfv), every part\n"
    "      is checked against it during the join, and a bad part stops it;\n"
    "      --no-verify skips the check.\n"
    "  checksum PATH\n"
    "      Print the 32-bit checksum of PATH as eight hexadecimal digits. For a \".001\"\n"
    "      file, the checksum of the whole set, equal to that of the file it was cut from.\n"
    "      Reads no checksum file.\n"
    "  verify FIRST.001 | verify FIRST.sha256\n"
    "      Check every part of a set against its checksum file (.sha256, .md5 or .sfv):\n"
    "      one line per part (OK, MISSING, WRONG SIZE, DAMAGED, UNLISTED, UNREADABLE),\n"
    "      bad parts first, then a summary. Exit status 0 only when every part is good.\n"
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
    "An interrupted split keeps the parts written; an interrupted join deletes its output.\n"
    "A split or join of a set that another run is splitting or joining fails at once.\n";

struct UsageError {
  std::string message;
};

// The first failed write to stdout, as errno; 0 while every write went through.
int stdoutError = 0;

void Print(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 && stdoutError == 0)
    stdoutError = errno;
}

void PrintLine(const std::string& text) {
  Print(text + "\n");
}

// Flushes and closes stdout the way GNU tools do at exit; returns false (with the reason
// in stdoutError) when anything written may not have arrived.
bool CloseStdout() {
  const bool hadError = std::ferror(stdout) != 0;
  const bool pending = std::fflush(stdout) != 0;
  if (pending && stdoutError == 0)
    stdoutError = errno;
  errno = 0;
  // Closing an stdout that was closed from the start and never written to is no failure.
  if (std::fclose(stdout) != 0 && (hadError || pending || errno != EBADF)) {
    if (stdoutError == 0)
      stdoutError = errno;
    return false;
  }
  return !hadError && !pending;
}

void Fail(const std::string& message) {
  std::fprintf(stderr, "fendro-cli: %s\n", message.c_str());
}

// A path as a line of the listing shows it: escaped as GNU tools escape a name holding a
// backslash or a newline, so that every path takes one line. Where the backslash is the
// separator, no name holds either.
std::string Shown(const std::string& path) {
  if constexpr (kPathDelim == '\\')
    return path;
  return ShownFileName(path);
}

// "FIRST  PATH", as a line of a checksum file, a backslash before it when the path is escaped.
std::string ShownLine(const std::string& first, const std::string& path) {
  if constexpr (kPathDelim == '\\')
    return first + "  " + path + "\n";
  return FormatChecksumLine(first, path);
}

// What a run says beside its result, on stderr, so that stdout stays the result alone.
void Note(const std::string& message) {
  Fail(message);
}

// The file the command works on, for a failure that names no file of its own.
std::string workingOn;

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
  std::optional<std::string> jobs;  // digest threads
  ProgressMode progress = ProgressMode::Auto;
};

// One self-updating line on stderr, redrawn at most every 100 ms from the engine's own
// count of what it has done.
class ProgressLine {
 public:
  ProgressLine(bool enabled, const TProgressInfo& progress)
      : enabled_(enabled),
        sharesScreen_(enabled && IsTerminal(stdout) && IsTerminal(stderr)),
        progress_(progress) {
    clock_.Start();
  }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void Tick() {
    if (enabled_ && clock_.Due())
      Draw();
  }
  // After an interrupt nothing more is drawn: stderr may be a pipe nobody reads.
  void Stop() { enabled_ = false; }
  // A line of stdout. On a screen that both share, the progress line steps aside for it and
  // comes back below it.
  void Print(const std::string& text) {
    if (!sharesScreen_ || width_ == 0) {
      PrintLine(text);
      return;
    }
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
    width_ = 0;
    PrintLine(text);
    std::fflush(stdout);
    Draw();
  }
  // Draws the final state and ends the line, so that messages start on a line of their own.
  void Finish() {
    if (!enabled_ || width_ == 0 || InterruptRequested())
      return;
    Draw();
    std::fputc('\n', stderr);
    enabled_ = false;
  }

 private:
  void Draw() {
    const std::string text = ProgressText(progress_, clock_.Elapsed());
    std::size_t width = 0;
    for (const char c : text)
      width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    // Blanks over the rest of a longer earlier line, so that no terminal control is needed.
    const int blanks = width_ > width ? static_cast<int>(width_ - width) : 0;
    std::fprintf(stderr, "\r%s%*s", text.c_str(), blanks, "");
    width_ = width;
  }

  bool enabled_;
  bool sharesScreen_;  // stdout and stderr are terminals, taken to be the same screen
  const TProgressInfo& progress_;
  TProgressClock clock_;
  std::size_t width_ = 0;  // columns of the line on screen; 0 before the first
};

bool ShowProgress(const Arguments& args) {
  switch (args.progress) {
    case ProgressMode::On:
      return true;
    case ProgressMode::Off:
      return false;
    case ProgressMode::Auto:
      break;
  }
  return IsTerminal(stderr);
}

// "Reason: path", unless the reason names the path already.
std::string WithPath(const std::string& message, const std::string& path) {
  if (path.empty() || message.find(path) != std::string::npos)
    return message;
  return message + ": " + path;
}

// Runs an engine with interrupts turned into its abort request and the progress line fed
// from the message pump it calls after every block; onBlock(line) sees each block's end too.
// Yields how the run ended, as the engine recorded it.
template <typename Engine, typename Run, typename OnBlock>
TOutcome Drive(const Arguments& args, Engine& engine, Run run, OnBlock onBlock) {
  ProgressLine line(ShowProgress(args), engine.Progress);
  SetProcessMessagesHook([&] {
    // Once interrupted, the run ends without waiting on its outputs: a part already written
    // is still listed, but only when the listing takes the line at once.
    const bool interrupted = InterruptRequested();
    if (!interrupted || TakesALineAtOnce(stdout))
      onBlock(line);
    if (!interrupted)
      line.Tick();
    // After the writes as well: a signal that cut one of them short stops this very block.
    if (InterruptRequested()) {
      engine.Aborted = true;
      line.Stop();
    }
  });
  // The message box of the engine's own reports: its text reaches the user from the outcome.
  SetShowMessageHook([](const std::string&) {});
  try {
    run();
  } catch (const Exception&) {
    // Recorded in the outcome; an exception the engine did not record is no outcome of ours.
    if (engine.Outcome.Result == rrNone) {
      SetProcessMessagesHook({});
      line.Finish();
      throw;
    }
  }
  SetProcessMessagesHook({});
  line.Finish();
  return engine.Outcome;
}

template <typename Engine, typename Run>
TOutcome Drive(const Arguments& args, Engine& engine, Run run) {
  return Drive(args, engine, run, [](ProgressLine&) {});
}

// The exit status of a run that ended so; a failure raises with the engine's message.
int Conclude(const TOutcome& outcome) {
  // A wait cut short by the signal may have failed with EINTR: what happened is the interrupt.
  if (InterruptRequested() || outcome.Result == rrAborted)
    return kExitInterrupted;
  if (outcome.Result != rrDone)
    throw Exception(WithPath(outcome.Message, outcome.Path));
  return kExitOk;
}

// The number of parts of -n: 1 to the largest part number.
std::int64_t ParsePartCount(const std::string& text) {
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9')
      throw UsageError{"invalid number of parts '" + text + "'"};
    value = value * 10 + (c - '0');
    if (value > INT32_MAX)
      throw UsageError{"at most 2147483647 parts, not '" + text + "'"};
  }
  if (text.empty() || value == 0)
    throw UsageError{"the number of parts must be at least 1"};
  return value;
}

// The source's size as the splitter will find it, with the splitter's failures.
std::int64_t SourceSize(const std::string& source) {
  try {
    TUntypedFile file;
    file.OpenRead(source);
    return file.Size();
  } catch (const Exception& e) {
    throw Exception(WithPath(e.what(), source));
  }
}

// The part size in KiB from -s, -n or --preset, which exclude each other.
std::int32_t PartSizeOf(const Arguments& args, const std::string& source) {
  if (int{args.size.has_value()} + args.parts.has_value() + args.preset.has_value() > 1)
    throw UsageError{"give only one of -s, -n and --preset"};
  if (args.preset) {
    const TPreset* preset = FindPreset(*args.preset);
    if (preset == nullptr)
      throw UsageError{"unknown preset '" + *args.preset + "' (see --list-presets)"};
    return preset->Kib;
  }
  if (args.parts) {
    const std::int64_t count = ParsePartCount(*args.parts);
    const TPartSizeResult result = PartSizeForCount(SourceSize(source), count);
    if (!result.Ok())
      throw Exception(result.Error);
    return result.Kib;
  }
  if (!args.size)
    return kDefaultPartSizeKb;
  const TPartSizeResult result = ParsePartSizeText(*args.size);
  if (!result.Ok())
    throw UsageError{result.Error};
  return result.Kib;
}

enum OptionCode {
  kOptionProgress = 256,
  kOptionPreset,
  kOptionListPresets,
  kOptionDryRun,
  kOptionNoChecksumFile,
  kOptionNoVerify,
  kOptionJobs
};

const char kShortOptions[] = "-:s:n:o:qhV";  // operands in place; missing values reported as ':'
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
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// What was given as the option that getopt_long just refused.
std::string RefusedOption(char** argv) {
  const std::string_view given = argv[optind - 1];
  if (given.starts_with("--"))
    return std::string(given.substr(0, given.find('=')));
  return std::string("-") + static_cast<char>(optopt);
}

// GNU getopt_long decides what is an option and what its value, as in every GNU tool:
// "-o -V" gives the directory "-V"; options may follow the operands; "--" ends them.
// Help and version act at once, as they are met.
std::optional<int> ParseArguments(int argc, char** argv, Arguments& args) {
  opterr = 0;
  const auto operand = [&args](std::string text) {
    if (args.command.empty())
      args.command = std::move(text);
    else
      args.operands.push_back(std::move(text));
  };
  for (;;) {
    const int code = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
    if (code == -1)
      break;
    switch (code) {
      case 1:
        operand(optarg);
        break;
      case 's':
        args.size = optarg;
        break;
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
      case 'h':
        Print(kUsage);
        return kExitOk;
      case 'V':
        PrintLine(std::string("fendro-cli ") + FENDRO_VERSION);
        return kExitOk;
      case ':':
        throw UsageError{"option '" + RefusedOption(argv) + "' needs a value"};
      default: {
        const std::string given = argv[optind - 1];
        if (given.starts_with("--") && given.find('=') != std::string::npos && optopt != 0)
          throw UsageError{"option '" + RefusedOption(argv) + "' takes no value"};
        if (given.starts_with("--"))
          throw UsageError{"unknown or ambiguous option '" + RefusedOption(argv) + "'"};
        throw UsageError{"unknown option '" + RefusedOption(argv) + "'"};
      }
    }
  }
  for (int i = optind; i < argc; ++i)
    operand(argv[i]);
  return std::nullopt;
}

void ExpectOperand(const Arguments& args, const char* what) {
  if (args.operands.empty())
    throw UsageError{"'" + args.command + "' needs " + what};
  if (args.operands.size() > 1)
    throw UsageError{"unexpected argument '" + args.operands[1] + "'"};
  workingOn = args.operands[0];
}

std::string OutputDirectory(const std::string& dir) {
  if (!DirectoryExists(dir))
    throw Exception(WithPath("Directory not found", dir));
  return IncludeBackslash(dir);
}

// What a split would write, part by part, then the set in a line; warnings on stderr.
int PrintDryRun(const std::string& source, const std::string& directory, const std::string& base,
                std::int32_t partSize) {
  const TSplitPlan plan = PlanSplit(SourceSize(source), partSize);
  const bool listed =
      ForEachPlannedPart(plan, base, [](const std::string& name, std::int64_t bytes) {
        Print(ShownLine(std::to_string(bytes), name));
      });
  if (!listed)
    throw Exception("the set would have more parts than part numbers go (2147483647)");
  PrintLine(DescribePlan(plan));
  const TVolumeInfo volume = VolumeForSplit(QueryVolume(directory), plan, base);
  for (const std::string& warning : PlanWarnings(plan, directory, volume))
    Fail("warning: " + warning);
  return kExitOk;
}

// The first lines of a checksum file that were not understood, on stderr with their
// numbers, then how many more there are.
void WarnOfChecksumLines(const TSetChecksums& sums) {
  for (const TChecksumLineError& error : sums.Errors)
    Fail("warning: " + sums.Path + ":" + std::to_string(error.Line) + ": " + error.Reason);
  const std::int64_t more = sums.ErrorCount - static_cast<std::int64_t>(sums.Errors.size());
  if (more > 0)
    Fail("warning: " + sums.Path + ": and " + CountText(more, "more line", "more lines") +
         " not understood");
}

// The number of digest threads asked for; fallback (the engine's own) when not given.
unsigned DigestWorkers(const Arguments& args, unsigned fallback) {
  if (!args.jobs)
    return fallback;
  const std::string& text = *args.jobs;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9' || value > 1000)
      throw UsageError{"invalid number of jobs '" + text + "'"};
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (text.empty() || value == 0 || value > 1024)
    throw UsageError{"the number of jobs must be 1 to 1024, not '" + text + "'"};
  return value;
}

int RunSplit(const Arguments& args) {
  ExpectOperand(args, "a FILE");
  if (args.noVerify)
    throw UsageError{"'split' has nothing to verify"};
  const std::string& source = args.operands[0];
  const std::int32_t partSize = PartSizeOf(args, source);

  TFileSplitter splitter;
  splitter.SetFileName(source);
  if (args.outputDir)
    splitter.SetOutputDir(OutputDirectory(*args.outputDir));
  splitter.SetPartSize(partSize);
  splitter.WriteChecksumFile = !args.noChecksumFile;
  splitter.ChecksumWorkers = DigestWorkers(args, splitter.ChecksumWorkers);

  const std::string base = splitter.OutputDir + splitter.BaseName;
  // What the split deletes, said before it does.
  if (const std::string notice = OlderSetNotice(base); !notice.empty())
    Note(notice);
  if (args.dryRun)
    return PrintDryRun(source, splitter.OutputDir, base, partSize);
  // Each part is listed once its first block is in it.
  std::int32_t listed = 0;
  const auto listNewPart = [&](ProgressLine& line) {
    if (splitter.Progress.Part > listed) {
      listed = splitter.Progress.Part;
      line.Print(Shown(PartFileName(base, listed)));
    }
  };
  return Conclude(Drive(
      args, splitter, [&] { splitter.Split(); }, listNewPart));
}

int RunJoin(const Arguments& args) {
  ExpectOperand(args, "a FIRST.001");
  if (args.size || args.parts || args.preset)
    throw UsageError{"'join' takes no part size"};
  if (args.dryRun)
    throw UsageError{"'join' takes no --dry-run"};
  if (args.noChecksumFile)
    throw UsageError{"'join' writes no checksum file"};
  const std::string& first = args.operands[0];
  TJoiner joiner;
  joiner.SetSplitFileName(first);
  // An analysis that names a part of the set needs no path added; "Invalid split file name"
  // does.
  if (joiner.HasError) {
    const std::string base = first.ends_with(".001") ? first.substr(0, first.size() - 3) : first;
    const bool namesPart = joiner.ErrorMessage.find(base) != std::string::npos;
    throw Exception(namesPart ? joiner.ErrorMessage : WithPath(joiner.ErrorMessage, first));
  }
  if (args.outputDir)
    joiner.SetOutputDir(OutputDirectory(*args.outputDir));
  joiner.VerifyChecksums = !args.noVerify;
  joiner.ChecksumWorkers = DigestWorkers(args, joiner.ChecksumWorkers);
  if (joiner.VerifyChecksums)
    WarnOfChecksumLines(joiner.Checksums);
  const TOutcome outcome = Drive(args, joiner, [&] { joiner.Join(); });
  const int status = Conclude(outcome);
  if (status == kExitOk) {
    PrintLine(Shown(outcome.Path.empty() ? joiner.OutputFileName : outcome.Path));
    // Whether the parts were checked, and a part the join left out.
    Note(outcome.Message);
  }
  return status;
}

int RunChecksum(const Arguments& args) {
  ExpectOperand(args, "a PATH");
  if (args.size || args.parts || args.preset || args.dryRun || args.outputDir ||
      args.noChecksumFile || args.noVerify || args.jobs)
    throw UsageError{"'checksum' takes no options"};
  const std::string& path = args.operands[0];
  TChecksum checksum;
  checksum.SetFileName(path);
  // The checksum of nothing would be 0: a missing file must not look like an empty one, nor
  // a FIFO, a directory or a device like a missing file.
  if (checksum.FileCount == 0)
    throw Exception(WithPath(EntrySize(path) ? kNotRegularFile : "File not found", path));
  const int status = Conclude(Drive(args, checksum, [&] { checksum.Calculate(); }));
  // A name with a newline is escaped as sha256sum escapes it, "\" first.
  if (status == kExitOk)
    Print(ShownLine(ChecksumText(checksum.Value), path));
  return status;
}

int RunVerify(const Arguments& args) {
  ExpectOperand(args, "a FIRST.001 or a checksum file");
  if (args.size || args.parts || args.preset || args.dryRun || args.outputDir ||
      args.noChecksumFile || args.noVerify)
    throw UsageError{"'verify' takes no options"};
  const std::string& path = args.operands[0];
  TVerifier verifier;
  verifier.Workers = DigestWorkers(args, verifier.Workers);
  verifier.SetFileName(path);
  WarnOfChecksumLines(verifier.Checksums);
  const TOutcome outcome = Drive(args, verifier, [&] { verifier.Verify(); });
  const int status = Conclude(outcome);
  if (status != kExitOk)
    return status;
  for (const TPartCheck& part : verifier.Parts)
    PrintLine(ShownFileName(part.Name) + ": " + std::string(PartStateText(part.State)));
  PrintLine(outcome.Message);
  return verifier.AllGood() ? kExitOk : kExitFailure;
}

int Run(int argc, char** argv) {
  Arguments args;
  if (const std::optional<int> done = ParseArguments(argc, argv, args))
    return *done;
  if (args.command.empty())
    throw UsageError{"no command given"};
  if (args.command == "split")
    return RunSplit(args);
  if (args.command == "join")
    return RunJoin(args);
  if (args.command == "checksum")
    return RunChecksum(args);
  if (args.command == "verify")
    return RunVerify(args);
  throw UsageError{"unknown command '" + args.command + "'"};
}

int RunGuarded(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "fendro-cli: %s (try 'fendro-cli --help')\n", e.message.c_str());
    return kExitUsage;
  } catch (const std::bad_alloc&) {
    if (InterruptRequested())
      return kExitInterrupted;
    Fail("Out of memory" + (workingOn.empty() ? std::string() : " while working on " + workingOn));
    return kExitFailure;
  } catch (const std::exception& e) {
    if (InterruptRequested())
      return kExitInterrupted;
    Fail(e.what());
    return kExitFailure;
  }
}

}  // namespace

int main(int argc, char** argv) {
  InstallInterruptHandler();
  // A script reading our output must see every line, also on failure.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  SetMessageBeepHook([](int) {});
  UseUtf8Console();
  // File names as UTF-8, whatever the system's code page, and in the native path syntax.
  std::vector<std::string> arguments = CommandLineArguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) {
    argument = NativePath(std::move(argument));
    pointers.push_back(argument.data());
  }
  pointers.push_back(nullptr);
  int status = RunGuarded(static_cast<int>(arguments.size()), pointers.data());
  // Interrupted, the listing is lost anyway: flushing it to a pipe nobody reads would wait
  // for ever, and so would anything more written to stderr.
  if (status == kExitInterrupted || InterruptRequested())
    std::_Exit(kExitInterrupted);
  if (!CloseStdout()) {
    Fail(std::string("write error") +
         (stdoutError != 0 ? std::string(": ") + std::strerror(stdoutError) : ""));
    if (status == kExitOk)
      status = kExitFailure;
  }
  return status;
}
