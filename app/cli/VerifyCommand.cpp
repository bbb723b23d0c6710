#include "Commands.h"
#include "MVerify.h"
#include "Output.h"
#include "ProgressLine.h"

namespace fendro::cli {

int RunVerify(const Arguments& args) {
  ExpectOperand(args, "a FIRST.001 or a checksum file");
  if (args.size || args.parts || args.preset || args.dryRun || args.outputDir ||
      args.noChecksumFile || args.noVerify || args.name || args.exec || args.inPlace)
    throw UsageError{"'verify' takes no options"};
  TVerifier verifier;
  verifier.Workers = DigestWorkers(args, verifier.Workers);
  verifier.SetFileName(args.operands[0]);
  WarnOfChecksumLines(verifier.Checksums);
  const TOutcome& outcome = RunEngine(args, verifier, [&] { verifier.Verify(); });
  if (const int status = ExitStatus(outcome); status != kExitOk)
    return status;
  for (const TPartCheck& part : verifier.Parts)
    PrintLine(ShownFileName(part.Name) + ": " + std::string(PartStateText(part.State)));
  PrintLine(outcome.Message);
  return verifier.AllGood() ? kExitOk : kExitFailure;
}

}  // namespace fendro::cli
