#include "Commands.h"
#include "Exceptions.h"
#include "Files.h"
#include "MChecksum.h"
#include "Output.h"
#include "ProgressLine.h"

namespace fendro::cli {

int RunChecksum(const Arguments& args) {
  ExpectOperand(args, "a PATH");
  if (args.size || args.parts || args.preset || args.dryRun || args.outputDir ||
      args.noChecksumFile || args.noVerify || args.jobs || args.spare || args.noRepair ||
      args.name || args.exec || args.inPlace)
    throw UsageError{"'checksum' takes no options"};
  const std::string& path = args.operands[0];
  TChecksum checksum;
  checksum.SetFileName(path);
  // The checksum of nothing would be 0: a missing file must not look like an empty one, nor
  // a FIFO, a directory or a device like a missing file.
  if (checksum.FileCount == 0)
    throw Exception(EntrySize(path) ? IoErrorMessage(Refusal(TErrorKind::NotRegularFile), path)
                                    : IoErrorMessage(kErrorNotFound, path));
  const int status = ExitStatus(RunEngine(args, checksum, [&] { checksum.Calculate(); }));
  // A name with a newline is escaped as sha256sum escapes it, "\" first.
  if (status == kExitOk)
    Print(ShownLine(ChecksumText(checksum.Value), path));
  return status;
}

}  // namespace fendro::cli
