// TChecksum computes the 32-bit checksum register over one file, or over the consecutive
// parts of a split set taken as one stream, so that a set has the value of its source.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "MCommon.h"
#include "SplitSetSizes.h"

namespace fendro {

class TChecksum : public TErrorState {
 public:
  static constexpr int kBlockSize = fendro::kBlockSize;
  using TBlock = std::array<unsigned char, kBlockSize>;

  TChecksum() = default;
  ~TChecksum() = default;
  TChecksum(const TChecksum&) = delete;
  TChecksum& operator=(const TChecksum&) = delete;

  void UpdateByte(std::uint8_t b);
  // Feeds the first min(count, 1024) bytes; nothing when count <= 0.
  void UpdateBlock(const TBlock& block, std::int32_t count);
  // Feeds one whole file. A failed open raises; a failed read ends in the error state.
  void CalcFile(const std::string& path);
  // Analyses the choice: a single file, or the ".001" file of a set.
  void SetFileName(const std::string& path);
  // Walks the set's consecutive parts; sets TotalSize and FileCount, yields TotalSize.
  std::int64_t CountParts();
  // Runs over the selection. Ends in Outcome: a failed read recorded (the run's first, which
  // leaves no value), a failed open passed to the caller (Passes).
  void Calculate();
  void Reset();

  std::int64_t TotalSize = 0;
  std::int32_t FileCount = 0;
  std::string FileName;
  std::string BaseName;
  std::string FileDir;
  std::int32_t Value = 0;
  bool IsSplitSet = false;
  TProgressEvent OnProgress;
  bool Aborted = false;
  TOutcome Outcome;        // how the last run ended
  TProgressInfo Progress;  // how far the current run has got

 private:
  // A run of a single file, or of a set of which only the first part was found.
  void CalcOne(TRunScope& run, const std::string& fileName, std::int32_t count);
  // A failed read: in the error state, and the run's failure when it is its first.
  void RecordFailure(const std::string& message, const std::string& path);

  static constexpr std::size_t kBatchBlocks = 64;
  // Reused from run to run: nothing allocated per block.
  std::vector<unsigned char> batch_;
  TOutcome failure_;  // the run's first failed read
  std::string gap_;   // the last analysis' gap message; empty without a gap
};

// The register as eight upper-case hexadecimal digits.
std::string ChecksumText(std::int32_t value);

}  // namespace fendro
