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
  std::int32_t n = 1;
  std::string name = PartFileName(destinationBase, n);
  if (OnProgress)
    OnProgress(name);
  while (FileExists(name)) {
    DeleteFile(name);  // a part that cannot be deleted is passed over
    ++n;
    name = PartFileName(destinationBase, n);
  }
}

void TFileSplitter::SplitFile(std::string source, std::string destinationBase,
                              std::int32_t blocksPerPart) {
  Outcome = TOutcome{};
  Progress = TProgressInfo{};
  std::string current = source;  // the file an error concerns
  try {
    RunSplit(source, destinationBase, blocksPerPart, current);
  } catch (const Exception& e) {
    Outcome = FailedOutcome(e, current);
    throw;
  }
}

void TFileSplitter::RunSplit(const std::string& source, const std::string& destinationBase,
                             std::int32_t blocksPerPart, std::string& current) {
  // The parameters are the run's own copies: the owner may change the fields meanwhile.
  if (blocksPerPart < 1)
    throw Exception(kPartSizeTooSmall);
  Aborted = false;
  current = PartFileName(destinationBase, 1);
  DeleteOldParts(destinationBase);

  std::int32_t part = 1;
  std::string partName = PartFileName(destinationBase, part);
  TUntypedFile input;
  current = source;
  input.OpenRead(source);
  const std::int64_t size = input.Size();
  const std::int64_t partBytes = std::int64_t{blocksPerPart} * kBlockSize;
  Progress.BytesTotal = size > 0 ? size : -1;
  Progress.PartCount = size > 0 ? static_cast<std::int32_t>((size + partBytes - 1) / partBytes) : 0;
  Progress.Part = part;
  TUntypedFile output;
  current = partName;
  output.Rewrite(partName);

  std::int64_t blocks = 0;
  int r = 0;
  int w = 0;
  for (;;) {
    if (OnProgress)
      OnProgress(partName);
    // Copying ahead stops at the end of the current part.
    const std::int64_t partLeft = (blocksPerPart - blocks % blocksPerPart) * kBlockSize;
    r = output.BlockCopy(input, kBlockSize, partLeft, w);
    Progress.BytesDone += w;
    ProcessMessages();
    ++blocks;
    if (Aborted)
      break;
    if (blocks * kBlockSize >= size)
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
      output.Rewrite(partName);
    }
  }
  if (w != r) {
    MessageBeep(kBeepSimple);
    ShowMessage("Error: out of disk space");
    Outcome = EndedOutcome(rrDiskFull, "Error: out of disk space", partName);
  }
  output.Close();
  input.Close();
  if (Outcome.Result == rrNone)
    Outcome = EndedOutcome(Aborted ? rrAborted : rrDone);
}

}  // namespace fendro
