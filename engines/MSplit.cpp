#include "MSplit.h"

#include <cerrno>
#include <chrono>
#include <memory>

#include "DigestPool.h"
#include "Exceptions.h"
#include "Files.h"
#include "Gui.h"
#include "MChecksumFile.h"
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
  DeleteFile(destinationBase + std::string(ChecksumExtension(dkSha256)));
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
  const std::string checksumFile = destinationBase + std::string(ChecksumExtension(dkSha256));
  if (WriteChecksumFile) {
    current = checksumFile;
    CheckOutputPath(checksumFile, &input);
  }
  // Declared before the parts so that its workers are joined on every way out of the run.
  std::unique_ptr<TDigestPool> pool;
  if (WriteChecksumFile)
    pool = std::make_unique<TDigestPool>(dkSha256, ChecksumWorkers);
  std::vector<std::int64_t> partSizes;
  std::int64_t partStart = 0;  // bytes before the current part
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
      partSizes.push_back(Progress.BytesDone - partStart);
      partStart = Progress.BytesDone;
      if (pool)
        pool->Submit(partName, 0, partSizes.back());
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
  if (!pool || Aborted || w != r)
    return;
  partSizes.push_back(Progress.BytesDone - partStart);
  pool->Submit(partName, 0, partSizes.back());
  SaveChecksums(*pool, destinationBase, partSizes);
}

bool TFileSplitter::SaveChecksums(TDigestPool& pool, const std::string& destinationBase,
                                  const std::vector<std::int64_t>& partSizes) {
  while (!pool.WaitAllFor(std::chrono::milliseconds(5))) {
    ProcessMessagesWaiting();
    if (Aborted)
      return false;
  }
  std::vector<TChecksumEntry> entries;
  for (std::size_t i = 0; i < partSizes.size(); ++i) {
    const std::string part = PartFileName(destinationBase, static_cast<std::int32_t>(i + 1));
    const TDigestResult result = pool.Result(i);
    // A part that changed under us since it was written cannot be vouched for.
    if (!result.Ok || result.Bytes != partSizes[i])
      throw EInOutError(EIO,
                        "Cannot hash " + part + ": " +
                            (result.Ok ? "it changed after it was written" : result.Error),
                        part);
    entries.push_back({ExtractFileName(part), result.Digest, 0});
  }
  SaveChecksumFile(destinationBase + std::string(ChecksumExtension(dkSha256)),
                   FormatChecksumFile(entries));
  return true;
}

}  // namespace fendro
