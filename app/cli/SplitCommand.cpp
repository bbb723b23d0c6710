#include <cstdint>

#include "Commands.h"
#include "Exceptions.h"
#include "Files.h"
#include "MPartSize.h"
#include "MSplit.h"
#include "MUtil.h"
#include "Output.h"
#include "ProgressLine.h"
#include "SplitSet.h"
#include "SplitSetSpares.h"

namespace fendro::cli {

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

}  // namespace

int RunSplit(const Arguments& args) {
  ExpectOperand(args, "a FILE");
  if (args.noVerify)
    throw UsageError{"'split' has nothing to verify"};
  if (args.noRepair)
    throw UsageError{"'split' has nothing to repair"};
  const std::string& source = args.operands[0];
  const std::optional<TKib> partSize = PartSizeOf(args);

  TFileSplitter splitter;
  splitter.SetFileName(source);
  // -n: the splitter sizes the parts from the source as it reads it.
  if (partSize)
    splitter.SetPartSize(*partSize);
  else
    splitter.PartCount = ParsePartCount(*args.parts);
  if (args.outputDir)
    splitter.SetOutputDir(OutputDirectory(*args.outputDir));
  splitter.WriteChecksumFile = !args.noChecksumFile;
  splitter.ChecksumWorkers = DigestWorkers(args, splitter.ChecksumWorkers);
  splitter.SpareParts = SparePartsOf(args);
  const std::string base = splitter.OutputDir + splitter.BaseName;
  // What the split deletes, said before it does.
  if (const std::string notice = OlderSetNotice(base); !notice.empty())
    Note(notice);
  if (args.dryRun)
    return PrintDryRun(splitter);
  // Each part is listed once its first block is in it.
  std::int32_t listed = 0;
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
