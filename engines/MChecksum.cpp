#include "MChecksum.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "ChecksumRegister.h"
#include "Exceptions.h"
#include "Files.h"
#include "Gui.h"
#include "MUtil.h"
#include "Path.h"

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
    SetError(e.Message());
    if (failure_.Result == rrNone)
      failure_ = FailedOutcome(e, path);
  }
}

void TChecksum::SetFileName(const std::string& path) {
  TotalSize = 0;
  FileCount = 0;
  FileName = path;
  FileDir = IncludeBackslash(ExtractFilePath(path));
  if (ExtractFileExt(path) == ".001") {
    IsSplitSet = true;
    BaseName = path.substr(0, path.size() - 4);
    TotalSize = CountParts();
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
  return TotalSize;
}

void TChecksum::Reset() {
  Value = 0;
  Aborted = false;
}

void TChecksum::Calculate() {
  Reset();
  Outcome = TOutcome{};
  Progress = TProgressInfo{};
  Progress.BytesTotal = TotalSize;
  Progress.PartCount = FileCount;
  failure_ = TOutcome{};
  std::string name = FileName;
  try {
    if (FileCount == 1) {
      Progress.Part = 1;
      CalcFile(FileName);
    } else if (FileCount >= 2) {
      std::int32_t n = 1;
      name = PartFileName(BaseName, n);
      while (FileExists(name) && !Aborted) {
        Progress.Part = n;
        if (OnProgress)
          OnProgress(name);
        CalcFile(name);
        ++n;
        name = PartFileName(BaseName, n);
      }
    }
  } catch (const Exception& e) {
    Outcome = FailedOutcome(e, name);
    throw;
  }
  if (failure_.Result != rrNone)
    Outcome = failure_;
  else
    Outcome = EndedOutcome(Aborted ? rrAborted : rrDone);
}

std::string ChecksumText(std::int32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", Bits(value));
  return text;
}

}  // namespace fendro
