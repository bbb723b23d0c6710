/*
 * Checks the options of a split, sets up a TFileSplitter from them and either prints its plan or
 * runs it. Contradictions are refused before the splitter exists; then the file name, base name,
 * part size and directory are set, and the path prefix of the parts is built from the result. A
 * dry run ends after the notice about an older set, while a real run goes through RunEngine, which
 * calls back after each block so that parts are listed as they appear.
 */
#include <algorithm>
#include <cstdint>

#include "Commands.h"
#include "Exceptions.h"
#include "Files.h"
#include "MPartSize.h"
#include "MSplit.h"
#include "MUtil.h"
#include "Output.h"
#include "Path.h"
#include "ProgressLine.h"
#include "SplitSet.h"
#include "SplitSetSpares.h"

namespace fendro::cli {

// The separator matters: callers append the base name directly to the result.
std::string OutputDirectory(const std::string& dir) {
  if (!DirectoryExists(dir))
    throw Exception("Directory not found: " + dir);
  return IncludeBackslash(dir);
}

namespace {

// What the split would write, part by part, then the set in a line; warnings on stderr.
int PrintDryRun(const TFileSplitter& splitter) {
  const TSplitPlan plan = splitter.Plan();
  const std::string base = splitter.OutputDir + splitter.BaseName;
  const bool listed =
      ForEachPlannedPart(plan, base, [](const std::string& name, std::int64_t bytes) {
        Print(ShownLine(std::to_string(bytes), name));
      });
  if (!listed)
    throw Exception("the set would have more parts than part numbers go (2147483647)");
  // Stays 0 without spare parts, so the warnings below then count the parts alone.
  std::int64_t spareBytes = 0;
  if (splitter.SpareParts > 0) {
    const TPar2Plan spares = PlanSpareParts(plan, base, splitter.SpareParts);
    PrintLine(DescribeSparePlan(plan, spares));
    spareBytes = spares.Bytes;
  } else {
    PrintLine(DescribePlan(plan));
  }
  const TVolumeInfo volume = VolumeForSplit(QueryVolume(splitter.OutputDir), base);
  for (const std::string& warning : PlanWarnings(plan, splitter.OutputDir, volume, spareBytes))
    Fail("warning: " + warning);
  return kExitOk;
}

// "-" (standard input), a pipe, a FIFO or a device: read to its end, its size unknown.
bool IsStream(const std::string& source) {
  // A path that does not exist is no stream, so it is not asked for a part size here and goes on
  // to the splitter. The test for "-" comes first, so even a file of that name means standard
  // input.
  return source == "-" || (!RegularFileInfo(source) && !DirectoryExists(source) &&
                           EntryKindOf(source) != TEntryKind::None);
}

// The checks of what a split of a stream needs, and of --name: a plain file name.
void CheckStreamOptions(const Arguments& args, const std::string& source, bool stream) {
  if (stream) {
    const std::string what = source == "-" ? "standard input" : "'" + source + "'";
    if (args.parts)
      throw UsageError{"the size of " + what + " is unknown until it ends: give -s or " +
                       "--preset, not -n"};
    if (!args.size && !args.preset)
      throw UsageError{"a split of " + what + " needs a part size: give -s or --preset"};
    if (args.dryRun)
      throw UsageError{"--dry-run needs a file of known size, not " + what};
  }
  if (args.exec && args.exec->empty())
    throw UsageError{"--exec needs a command"};
  if (args.exec && args.dryRun)
    throw UsageError{"--dry-run runs no command"};
  if (source == "-" && !args.name)
    throw UsageError{"a split of standard input needs --name NAME, the name of the set"};
  if (!args.name)
    return;
  const std::string& name = *args.name;
  if (name.empty() || name == "." || name == ".." ||
      std::any_of(name.begin(), name.end(), IsPathSeparator))
    throw UsageError{"--name takes a file name without a directory, not '" + name + "'"};
  // For a named source --name is accepted only when it changes nothing: "dir/a.bin" may be given
  // "a.bin" and no other name.
  if (source != "-" && name != ExtractFileName(source))
    throw UsageError{"--name names a split of standard input; '" + source + "' is split as '" +
                     ExtractFileName(source) + "'"};
}

}  // namespace

int RunSplit(const Arguments& args) {
  ExpectOperand(args, "a FILE");
  if (args.noVerify)
    throw UsageError{"'split' has nothing to verify"};
  if (args.noRepair)
    throw UsageError{"'split' has nothing to repair"};
  if (args.inPlace)
    throw UsageError{"'split' takes no --in-place"};
  const std::string& source = args.operands[0];
  CheckStreamOptions(args, source, IsStream(source));
  // Empty only when -n was given, which is why args.parts can be read below without a check.
  const std::optional<TKib> partSize = PartSizeOf(args);

  TFileSplitter splitter;
  splitter.SetFileName(source);
  if (args.name)
    splitter.SetBaseName(*args.name);
  // -n: the splitter sizes the parts from the source as it reads it.
  if (partSize)
    splitter.SetPartSize(*partSize);
  else
    splitter.PartCount = ParsePartCount(*args.parts);
  if (args.outputDir)
    splitter.SetOutputDir(OutputDirectory(*args.outputDir));
  splitter.WriteChecksumFile = !args.noChecksumFile;
  splitter.ReadStreams = true;
  if (args.exec)
    splitter.PartCommand = *args.exec;
  splitter.ChecksumWorkers = DigestWorkers(args, splitter.ChecksumWorkers);
  splitter.SpareParts = SparePartsOf(args);
  // Taken only after --name and -o have been applied, since the notice and the listing must use
  // the final prefix.
  const std::string base = splitter.OutputDir + splitter.BaseName;
  // What the split deletes, said before it does.
  if (const std::string notice = OlderSetNotice(base); !notice.empty())
    Note(notice);
  if (args.dryRun)
    return PrintDryRun(splitter);
  // Each part is listed once its first block is in it.
  std::int32_t listed = 0;
  // Runs after each block but prints only when the part number has risen: three blocks of part 1
  // give one line. It prints the current number alone, so it relies on the number not skipping a
  // part between two calls.
  const auto listNewPart = [&](ProgressLine& line) {
    if (splitter.Progress.Part > listed) {
      listed = splitter.Progress.Part;
      line.Print(Shown(PartFileName(base, listed)));
    }
  };
  return ExitStatus(RunEngine(
      args, splitter, [&] { splitter.Split(); }, listNewPart));
}

}  // namespace fendro::cli
