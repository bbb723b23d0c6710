/*
 * Rebuilds parts of a set and lists them: options are refused before the repairer is touched,
 * RunEngine drives it, and ExitStatus turns the outcome into a status and reports a failure. Paths
 * are printed only after success.
 */
#include "Commands.h"
#include "MRepair.h"
#include "Output.h"
#include "ProgressLine.h"

namespace fendro::cli {

int RunRepair(const Arguments& args) {
  ExpectOperand(args, "a FIRST.001 or a PAR2 file");
  if (args.size || args.parts || args.preset || args.dryRun || args.outputDir ||
      args.noChecksumFile || args.noVerify || args.spare || args.noRepair || args.name ||
      args.exec || args.inPlace)
    throw UsageError{"'repair' takes no options but --jobs"};
  TRepairer repairer;
  // The repairer's own count is the fallback, so without --jobs it is unchanged.
  repairer.Workers = DigestWorkers(args, repairer.Workers);
  repairer.SetFileName(args.operands[0]);
  const TOutcome& outcome = RunEngine(args, repairer, [&] { repairer.Repair(); });
  const int status = ExitStatus(outcome);
  if (status != kExitOk)
    return status;
  // The parts rebuilt, one path a line; what was done on stderr.
  for (const std::string& part : repairer.Found.Rebuilt)
    PrintLine(Shown(part));
  Note(outcome.Message);
  return kExitOk;
}

}  // namespace fendro::cli
