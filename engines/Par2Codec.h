// The Reed-Solomon arithmetic of PAR2 over slices on disk: output slices computed as sums of
// source slices times factors, a range of bytes at a time so that memory stays bounded
// whatever the slice size; and the solution of the system that rebuilds lost input slices
// from recovery slices.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Par2Pool.h"

namespace fendro {

// A slice's bytes in a file: Present bytes from Offset, the rest of the slice zero.
struct TPar2SliceSource {
  std::string Path;
  std::int64_t Offset = 0;
  std::int64_t Present = 0;
};

// Bytes [Begin, End) of every output slice, owned by one lane of the pool.
class TPar2Lane {
 public:
  TPar2Lane(std::uint64_t begin, std::uint64_t end, std::size_t outputs);
  // Another range for the next pass, the outputs zero again. The memory stays: freed and
  // taken anew each pass, the allocator would keep both.
  void Reset(std::uint64_t begin, std::uint64_t end);
  std::uint64_t Begin() const { return begin_; }
  std::uint64_t End() const { return end_; }
  std::size_t Width() const { return static_cast<std::size_t>(end_ - begin_); }
  // Adds factors[k] times the source's bytes of this range to output k (factors holds one per
  // output). Raises Exception, naming the file, when it cannot be read; returns early when
  // cancelled. bytes counts what was read.
  void Add(const TPar2SliceSource& source, const std::vector<std::uint16_t>& factors,
           const std::atomic<bool>& cancelled, std::atomic<std::int64_t>& bytes);
  const unsigned char* Output(std::size_t k) const { return outputs_[k].Data(); }

  // Bytes read and multiplied at a time: within the processor's second-level cache.
  static constexpr std::size_t kChunk = 128 * 1024;

 private:
  std::uint64_t begin_;
  std::uint64_t end_;
  std::vector<TSliceBuffer> outputs_;
};

// The lanes of a pass over [begin, end): those of lanes that the pass needs, reset to their
// ranges (more are made when there are too few); returns how many it uses.
std::size_t StartPass(std::vector<std::unique_ptr<TPar2Lane>>& lanes, std::uint64_t begin,
                      std::uint64_t end, unsigned workers, std::size_t outputs);

// [begin, end) cut into at most `lanes` ranges on 64-byte boundaries, each at least minWidth.
std::vector<std::pair<std::uint64_t, std::uint64_t>> SplitLanes(std::uint64_t begin,
                                                                std::uint64_t end, unsigned lanes,
                                                                std::uint64_t minWidth);

// How lost input slices come back: Exponents are the recovery slices chosen, Inverse[j][r]
// the factor of the r-th of them (less the known slices' share) in lost slice j.
struct TPar2Solution {
  std::vector<std::uint32_t> Exponents;
  std::vector<std::vector<std::uint16_t>> Inverse;
};
// Chooses recovery slices among those available (in their order) that make the system
// solvable, passing over any that would make it singular; nothing when none suffice.
std::optional<TPar2Solution> SolvePar2(const std::vector<std::uint32_t>& lostSlices,
                                       const std::vector<std::uint32_t>& availableExponents);

}  // namespace fendro
