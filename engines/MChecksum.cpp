#include "MChecksum.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "ChecksumRegister.h"
#include "Exceptions.h"
#include "Files.h"
#include "Gui.h"
#include "MUtil.h"
#include "Path.h"
#include "SplitSet.h"

namespace fendro {

namespace {
std::uint32_t Bits(std::int32_t v) {
  return static_cast<std::uint32_t>(v);
}
std::int32_t Signed(std::uint32_t v) {
  return static_cast<std::int32_t>(v);
}
}  // namespace

void TChecksum::UpdateByte(std::uint8_t b) {
  Value = Signed(UpdateChecksumRegister(Bits(Value), &b, 1));
}

void TChecksum::UpdateBlock(const TBlock& block, std::int32_t count) {
  const std::int32_t n = std::min(count, kBlockSize);
  if (n > 0) {
    Value = Signed(UpdateChecksumRegister(Bits(Value), block.data(), static_cast<std::size_t>(n)));
  }
}

void TChecksum::CalcFile(const std::string& path) {
  ClearError();
  TUntypedFile file;
  file.OpenRead(path);  // not guarded: a failed open leaves at once
  // Blocks are read one by one, each followed by message processing and the abort test,
  // into consecutive slots of a batch that is fed to the register in one call: the
  // register's cost per call is what makes 1024-byte calls slow.
  std::vector<unsigned char>& batch = batch_;
  batch.resize(kBatchBlocks * kBlockSize);
  std::size_t filled = 0;
  const auto feed = [&] {
    Value = Signed(UpdateChecksumRegister(Bits(Value), batch.data(), filled));
    filled = 0;
  };
  try {
    int r = 0;
    do {
      r = file.BlockRead(batch.data() + filled, kBlockSize);
      filled += static_cast<std::size_t>(r);
      Progress.BytesDone += r;
      if (filled + kBlockSize > batch.size())
        feed();
      ProcessMessages();
    } while (r == kBlockSize && !Aborted);
    feed();
    file.Close();
  } catch (const Exception& e) {
    feed();
    RecordFailure(e.Message(), path);
  }
}

void TChecksum::SetFileName(const std::string& path) {
  TotalSize = 0;
  FileCount = 0;
  FileName = path;
  FileDir = IncludeBackslash(ExtractFilePath(path));
  if (IsFirstPartName(path)) {
    IsSplitSet = true;
    BaseName = BaseOfFirstPart(path);
    TotalSize = CountParts();
    SetError(gap_);  // a set with a gap fails here, before a run is started
  } else {
    BaseName = path;
    IsSplitSet = false;
    if (FileExists(path)) {
      FileCount = 1;
      TotalSize = FileSizeByName(path);
    }
  }
}

std::int64_t TChecksum::CountParts() {
  TotalSize = 0;
  const TPartWalk walk = WalkParts(BaseName);
  TotalSize = walk.TotalSize;
  FileCount = walk.Count;
  gap_ = GapMessage(BaseName, walk);
  return TotalSize;
}

void TChecksum::Reset() {
  Value = 0;
  Aborted = false;
}

void TChecksum::Calculate() {
  // The run's own copies of the analysis: a SetFileName meanwhile changes nothing it reads.
  const std::string fileName = FileName;
  const std::string baseName = BaseName;
  const std::int32_t fileCount = FileCount;
  const bool isSplitSet = IsSplitSet;
  const std::int64_t totalSize = TotalSize;
  TRunScope run(Outcome, Aborted, Progress, TFailures::Pass, "reading", this);
  run.Current = fileName;
  failure_ = TOutcome{};
  Reset();
  run.Start();
  Progress.BytesTotal = totalSize;
  Progress.PartCount = fileCount;
  run.Do([&] {
    if (!isSplitSet) {
      CalcOne(run, fileName, fileCount);
      return;
    }
    // A set is read as it is now, walked once; the analysis' count only tells which parts
    // must be there. With a gap no value would be that of the whole.
    TPartWalk walk;
    try {
      walk = WalkParts(TSetScan(baseName, TSetScan::TDetail::Files));
    } catch (const Exception& e) {
      RecordFailure(e.Message(), fileName);
      return;
    }
    if (walk.HasGap()) {
      RecordFailure(GapMessage(baseName, walk), PartFileName(baseName, walk.Count + 1));
      return;
    }
    if (const std::int32_t count = std::max(walk.Count, std::min(fileCount, 1)); count <= 1) {
      CalcOne(run, fileName, count);
      return;
    }
    std::int32_t n = 1;
    // A part that failed ends the run: its error stays for the owner to see.
    for (; n <= walk.Count && !Aborted && failure_.Result == rrNone; ++n) {
      const std::string name = PartFileName(baseName, n);
      run.Current = name;
      Progress.Part = n;
      if (OnProgress)
        OnProgress(name);
      CalcFile(name);
    }
    // A part seen by the analysis and gone now: the set broke before the run.
    if (!Aborted && failure_.Result == rrNone && n <= std::max(walk.Count, fileCount)) {
      const std::string name = PartFileName(baseName, n);
      RecordFailure(IoErrorMessage(kErrorNotFound, name), name);
    }
  });
  if (failure_.Result != rrNone)
    run.End(failure_.Result, failure_.Message, failure_.Path);
}

void TChecksum::CalcOne(TRunScope& run, const std::string& fileName, std::int32_t count) {
  if (count == 0) {
    // Nothing was found to read: why is the outcome, not a value of 0.
    try {
      CalcFile(fileName);
    } catch (const Exception& e) {
      RecordFailure(e.Message(), fileName);
    }
    return;
  }
  Progress.Part = 1;
  run.Current = fileName;
  CalcFile(fileName);
}

void TChecksum::RecordFailure(const std::string& message, const std::string& path) {
  SetError(message);
  if (failure_.Result == rrNone)
    failure_ = {rrFailed, message, path, false, {}, {}};
}

std::string ChecksumText(std::int32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", Bits(value));
  return text;
}

}  // namespace fendro
