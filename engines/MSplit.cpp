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
  DeleteOldParts(TSetScan(destinationBase, TSetScan::TDetail::Kinds));
}

void TFileSplitter::DeleteOldParts(const TSetScan& scan) {
  if (OnProgress)
    OnProgress(PartFileName(scan.Base(), 1));
  DeleteOlderSet(scan);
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
  try {
    try {
      RunSplit(source, destinationBase, blocksPerPart, current);
    } catch (const std::bad_alloc&) {
      throw EOutOfMemory("Out of memory while splitting " + source);
    }
  } catch (const Exception& e) {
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
  if (Outcome.Result == rrNone)
    Outcome = EndedOutcome(Aborted ? rrAborted : rrDone);
}

void TFileSplitter::RunSplit(const std::string& source, const std::string& destinationBase,
                             std::int32_t blocksPerPart, std::string& current) {
  // The parameters are the run's own copies, and so are the settings taken here: the owner
  // may change the fields meanwhile.
  const bool writeChecksumFile = WriteChecksumFile;
  const unsigned checksumWorkers = ChecksumWorkers;
  if (blocksPerPart < 1)
    throw Exception(kPartSizeTooSmall);
  Aborted = false;
  // The source proves readable, every name the run writes fits, and nothing in the way of
  // the new parts is the source or other than a file or link, before an older set is
  // touched.
  TUntypedFile input;
  input.OpenRead(source);
  const std::int64_t size = input.Size();
  const std::int64_t partBytes = std::int64_t{blocksPerPart} * kBlockSize;
  const auto partCount =
      size > 0 ? static_cast<std::int32_t>((size + partBytes - 1) / partBytes) : 0;
  Progress.BytesTotal = size > 0 ? size : -1;
  Progress.PartCount = partCount;
  const std::string checksumFile = destinationBase + std::string(ChecksumExtension(dkSha256));
  current = PartFileName(destinationBase, std::max(partCount, 1));
  CheckNamesFit({current});
  if (writeChecksumFile) {
    current = checksumFile;
    CheckNamesFit({checksumFile});
  }
  current = destinationBase;
  const TSetLock lock(destinationBase);
  const TSetScan scan(destinationBase, TSetScan::TDetail::Kinds);
  const std::string dir = ExtractFilePath(destinationBase);
  for (const TSetEntry& entry : scan.Parts()) {
    if (entry.Number > std::max(partCount, 1))
      break;
    current = dir + entry.Name;
    CheckOutputPath(current, &input);
  }
  if (writeChecksumFile) {
    current = checksumFile;
    CheckOutputPath(checksumFile, &input);
  }
  // Declared before the parts so that its workers are joined on every way out of the run.
  std::unique_ptr<TDigestPool> pool;
  std::vector<std::int64_t> partSizes;
  if (writeChecksumFile) {
    current.clear();  // a thread that cannot start concerns no file
    pool = std::make_unique<TDigestPool>(dkSha256, checksumWorkers);
    current = source;
    // Room for the whole set now: a set too large for memory fails before it is written.
    partSizes.reserve(static_cast<std::size_t>(std::max(partCount, 1)));
  }
  std::int64_t partStart = 0;  // bytes before the current part
  current = PartFileName(destinationBase, 1);
  DeleteOldParts(scan);

  std::int32_t part = 1;
  std::string partName = PartFileName(destinationBase, part);
  Progress.Part = part;
  TUntypedFile output;
  output.Rewrite(partName, input);

  std::int64_t blocks = 0;
  std::int64_t read = 0;  // bytes read from the source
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
    read += r;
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
      if (pool) {
        partSizes.push_back(Progress.BytesDone - partStart);
        pool->Submit(partName, 0, partSizes.back(), output.Opened().Id);
      }
      partStart = Progress.BytesDone;
      partName = PartFileName(destinationBase, part);
      current = partName;
      Progress.Part = part;
      output.Rewrite(partName, input);
    }
  }
  current = partName;
  if (w != r)
    ReportDiskFull(partName);
  output.Close();
  current = source;
  // Fewer bytes than the size at the start, or a source grown since: the set is of no
  // version of the file.
  if (!Aborted && w == r && size > 0 && (read != size || input.Size() > size))
    throw Exception(source + " changed while it was being split");
  input.Close();
  if (!pool || Aborted || w != r)
    return;
  partSizes.push_back(Progress.BytesDone - partStart);
  pool->Submit(partName, 0, partSizes.back(), output.Opened().Id);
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
