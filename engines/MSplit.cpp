#include "MSplit.h"

#include "Exceptions.h"
#include "Files.h"
#include "Gui.h"
#include "MUtil.h"
#include "Path.h"

namespace fendro {

TFileSplitter::TFileSplitter() {
  SetFileName("");
  SetOutputDir("");
}

TFileSplitter::~TFileSplitter() {
  OnProgress = nullptr;
}

void TFileSplitter::MakeFirstPartName() {
  FirstPartName = PartFileName(OutputDir + BaseName, 1);
}

void TFileSplitter::SetFileName(const std::string& path) {
  FileName = path;
  if (OutputDir.empty())
    OutputDir = IncludeBackslash(ExtractFilePath(path));
  BaseName = ExtractFileName(path);
  MakeFirstPartName();
}

void TFileSplitter::SetOutputDir(const std::string& directory) {
  OutputDir = directory;
  MakeFirstPartName();
}

void TFileSplitter::Split() {
  SplitFile(FileName, OutputDir + BaseName, PartSize);
}

void TFileSplitter::DeleteOldParts(const std::string& destinationBase) {
  if (OnProgress)
    OnProgress(PartFileName(destinationBase, 1));
  DeleteStaleParts(destinationBase, 1);
}

void TFileSplitter::DeleteStaleParts(const std::string& destinationBase, std::int32_t first) {
  for (std::int32_t n = first; FileExists(PartFileName(destinationBase, n)); ++n) {
    DeleteFile(PartFileName(destinationBase, n));  // one that cannot be deleted is passed over
  }
}

void TFileSplitter::ReportDiskFull(const std::string& path) {
  MessageBeep(kBeepSimple);
  Outcome = EndedOutcome(rrDiskFull, "Error: out of disk space: " + path, path);
  ShowMessage(Outcome.Message);
}

void TFileSplitter::SplitFile(std::string source, std::string destinationBase,
                              std::int32_t blocksPerPart) {
  Outcome = TOutcome{};
  Progress = TProgressInfo{};
  std::string current = source;  // the file an error concerns
  std::int32_t written = 0;      // parts this run has created
  try {
    RunSplit(source, destinationBase, blocksPerPart, current, written);
  } catch (const Exception& e) {
    // Parts of an older set after the ones written would be joined onto them.
    if (written > 0)
      DeleteStaleParts(destinationBase, written + 1);
    const auto* io = dynamic_cast<const EInOutError*>(&e);
    if (io != nullptr && IsDiskFullError(io->ErrorCode)) {
      // One report of a full disk, whichever write met it.
      if (Outcome.Result != rrDiskFull)
        ReportDiskFull(io->Path.empty() ? current : io->Path);
      return;
    }
    Outcome = FailedOutcome(e, current);
    throw;
  }
  DeleteStaleParts(destinationBase, written + 1);
  if (Outcome.Result == rrNone)
    Outcome = EndedOutcome(Aborted ? rrAborted : rrDone);
}

void TFileSplitter::RunSplit(const std::string& source, const std::string& destinationBase,
                             std::int32_t blocksPerPart, std::string& current,
                             std::int32_t& written) {
  // The parameters are the run's own copies: the owner may change the fields meanwhile.
  if (blocksPerPart < 1)
    throw Exception(kPartSizeTooSmall);
  Aborted = false;
  // The source proves readable, and nothing in the way of the new parts is the source or
  // other than a file or link, before an older set is touched.
  TUntypedFile input;
  input.OpenRead(source);
  const std::int64_t size = input.Size();
  const std::int64_t partBytes = std::int64_t{blocksPerPart} * kBlockSize;
  const auto partCount =
      size > 0 ? static_cast<std::int32_t>((size + partBytes - 1) / partBytes) : 0;
  Progress.BytesTotal = size > 0 ? size : -1;
  Progress.PartCount = partCount;
  for (std::int32_t k = 1; k <= std::max(partCount, 1); ++k) {
    current = PartFileName(destinationBase, k);
    CheckOutputPath(current, &input);
  }
  current = PartFileName(destinationBase, 1);
  DeleteOldParts(destinationBase);

  std::int32_t part = 1;
  std::string partName = PartFileName(destinationBase, part);
  Progress.Part = part;
  TUntypedFile output;
  output.Rewrite(partName, input);
  written = part;

  std::int64_t blocks = 0;
  int r = 0;
  int w = 0;
  for (;;) {
    if (OnProgress)
      OnProgress(partName);
    if (size > 0) {
      // Copying ahead stops at the end of the current part.
      const std::int64_t partLeft = (blocksPerPart - blocks % blocksPerPart) * kBlockSize;
      r = output.BlockCopy(input, kBlockSize, partLeft, w);
    } else {
      // A size of 0 proves nothing (/proc, some FUSE files): read until a read gives 0,
      // through the buffer, since a kernel copy may report such a file as empty.
      r = input.BlockRead(buffer_.data(), kBlockSize);
      w = output.BlockWrite(buffer_.data(), r);
    }
    Progress.BytesDone += w;
    ProcessMessages();
    ++blocks;
    if (Aborted)
      break;
    if (size > 0 && blocks * kBlockSize >= size)
      break;
    if (r != kBlockSize)
      break;
    if (w != r)
      break;
    if (blocks % blocksPerPart == 0) {
      ++part;
      output.Close();
      partName = PartFileName(destinationBase, part);
      current = partName;
      Progress.Part = part;
      output.Rewrite(partName, input);
      written = part;
    }
  }
  current = partName;
  if (w != r)
    ReportDiskFull(partName);
  output.Close();
  current = source;
  input.Close();
}

}  // namespace fendro
