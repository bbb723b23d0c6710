#include "Commands.h"
#include "Exceptions.h"
#include "MJoin.h"
#include "Output.h"
#include "ProgressLine.h"

namespace fendro::cli {

int RunJoin(const Arguments& args) {
  ExpectOperand(args, "a FIRST.001");
  if (args.size || args.parts || args.preset)
    throw UsageError{"'join' takes no part size"};
  if (args.dryRun)
    throw UsageError{"'join' takes no --dry-run"};
  if (args.noChecksumFile)
    throw UsageError{"'join' writes no checksum file"};
  if (args.spare)
    throw UsageError{"'join' writes no spare parts"};
  if (args.name || args.exec)
    throw UsageError{"'join' takes no --name or --exec"};
  const bool toStdout = args.outputDir && *args.outputDir == "-";
  if (args.inPlace && args.outputDir)
    throw UsageError{"--in-place joins into the set's own directory: it takes no -o"};
  if (args.inPlace && args.noVerify)
    throw UsageError{
        "--in-place deletes the parts: it checks every part first, so it takes no "
        "--no-verify"};
  TJoiner joiner;
  joiner.RepairParts = !args.noRepair;
  // The join starts right after its analysis: what that found of spare parts holds.
  joiner.SparesLookedForAtStart = false;
  // Before the analysis, which then leaves a checksum file unread that no join checks.
  joiner.VerifyChecksums = !args.noVerify;
  joiner.SetSplitFileName(args.operands[0]);
  // The analysis' own words name the file: a name that is no first part, a gap. A join in
  // place cut short leaves a gap, which its journal explains.
  joiner.InPlace = args.inPlace;
  if (joiner.HasError && !(args.inPlace && joiner.InPlacePending()))
    throw Exception(joiner.ErrorMessage);
  if (args.outputDir && !toStdout)
    joiner.SetOutputDir(OutputDirectory(*args.outputDir));
  joiner.ToStandardOutput = toStdout;
  joiner.ChecksumWorkers = DigestWorkers(args, joiner.ChecksumWorkers);
  if (joiner.VerifyChecksums)
    WarnOfChecksumLines(joiner.Checksums);
  if (!joiner.SpareNote.empty())
    Note(joiner.SpareNote);
  const TOutcome& outcome = RunEngine(args, joiner, [&] { joiner.Join(); });
  const int status = ExitStatus(outcome);
  if (status == kExitOk && toStdout) {
    Note(outcome.Message);  // stdout holds the joined bytes alone
  } else if (status == kExitOk) {
    PrintLine(Shown(outcome.Path.empty() ? joiner.OutputFileName : outcome.Path));
    // Whether the parts were checked, and a part the join left out.
    Note(outcome.Message);
  }
  return status;
}

}  // namespace fendro::cli
