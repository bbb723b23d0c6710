#include "Commands.h"
#include "MRepair.h"
#include "MVerify.h"
#include "Output.h"
#include "Par2Names.h"
#include "Path.h"
#include "ProgressLine.h"

namespace fendro::cli {

namespace {

std::string_view SpareStateText(TPar2PartState state) {
  switch (state) {
    case TPar2PartState::Good:
      return PartStateText(psGood);
    case TPar2PartState::Missing:
      return PartStateText(psMissing);
    case TPar2PartState::Damaged:
      break;
  }
  return PartStateText(psDamaged);
}

// Checks the set with its spare parts; with parts, prints a line per part, bad first, as
// the checksum file's check does. Yields the exit status, or -1 when the set checked out.
int CheckSpares(const Arguments& args, TRepairer& repairer, bool parts) {
  repairer.Workers = DigestWorkers(args, repairer.Workers);
  const TOutcome& outcome = RunEngine(args, repairer, [&] { repairer.Check(); });
  if (const int status = ExitStatus(outcome); status != kExitOk)
    return status;
  if (parts) {
    for (const bool bad : {true, false}) {
      for (const TPar2PartCheck& part : repairer.Found.Parts) {
        if ((part.State != TPar2PartState::Good) == bad)
          PrintLine(ShownFileName(ExtractFileName(part.Path)) + ": " +
                    std::string(SpareStateText(part.State)));
      }
    }
  }
  PrintLine(repairer.Found.VerdictText());
  return repairer.Found.AllGood() ? -1 : kExitFailure;
}

}  // namespace

int RunVerify(const Arguments& args) {
  ExpectOperand(args, "a FIRST.001, a checksum file or a PAR2 file");
  if (args.size || args.parts || args.preset || args.dryRun || args.outputDir ||
      args.noChecksumFile || args.noVerify || args.spare || args.noRepair || args.name ||
      args.exec || args.inPlace)
    throw UsageError{"'verify' takes no options"};
  const std::string& path = args.operands[0];
  TRepairer repairer;
  if (HasPar2Extension(path)) {
    repairer.SetFileName(path);
    const int status = CheckSpares(args, repairer, true);
    return status < 0 ? kExitOk : status;
  }
  TVerifier verifier;
  verifier.Workers = DigestWorkers(args, verifier.Workers);
  verifier.SetFileName(path);
  // Without a checksum file, the spare parts' own checksums tell each part's state. With one,
  // the verifier's look at the set tells whether there are spare parts to check after it.
  if (!verifier.Checksums.Found() && HasSpareParts(verifier.BaseName)) {
    repairer.SetFileName(PartFileName(verifier.BaseName, 1));
    const int status = CheckSpares(args, repairer, true);
    return status < 0 ? kExitOk : status;
  }
  WarnOfChecksumLines(verifier.Checksums);
  const TOutcome& outcome = RunEngine(args, verifier, [&] { verifier.Verify(); });
  if (const int status = ExitStatus(outcome); status != kExitOk)
    return status;
  // Built in one buffer, printed a stdout buffer at a time: a set of many parts has a line
  // each.
  std::string lines;
  for (const TPartCheck& part : verifier.Parts) {
    lines += ShownFileName(part.Name);
    lines += ": ";
    lines += PartStateText(part.State);
    lines += '\n';
    if (lines.size() >= kListingBuffer) {
      Print(lines);
      lines.clear();
    }
  }
  Print(lines);
  PrintLine(outcome.Message);
  int status = verifier.AllGood() ? kExitOk : kExitFailure;
  if (verifier.HasSpares) {
    repairer.SetFileName(PartFileName(verifier.BaseName, 1));
    const int spareStatus = CheckSpares(args, repairer, false);
    if (spareStatus >= 0 && status == kExitOk)
      status = spareStatus;
  }
  return status;
}

}  // namespace fendro::cli
