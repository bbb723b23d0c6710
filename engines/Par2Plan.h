// How spare parts protect a set of parts: the slice size, the slices, the files and their
// sizes, or why PAR2 cannot protect the parts so.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fendro {

struct TPar2Plan {
  std::uint64_t SliceSize = 0;
  std::uint32_t SlicesPerPart = 0;  // slices of a whole part, recovery slices of a spare part
  std::uint32_t InputSlices = 0;
  std::uint32_t RecoverySlices = 0;
  std::int32_t SpareParts = 0;
  std::vector<std::string> FileNames;  // BASE.par2, then each spare part's, without directory
  std::int64_t Bytes = 0;              // all the PAR2 files together
};

// The largest slice: one slice per part up to this size, as MultiPar allows.
inline constexpr std::uint64_t kPar2MaxSliceSize = std::uint64_t{1} << 30;

// The plan for spare parts of parts of these lengths whose file names are names: one slice
// per part where it fits in maxSliceSize (a multiple of 4; smaller only in tests), else the
// fewest equal slices. Raises Exception, saying why, when PAR2 cannot protect them so: no
// spare part asked for, more input slices than PAR2 allows, or more recovery slices than
// its exponents.
TPar2Plan PlanPar2(const std::string& baseName, const std::vector<std::string>& names,
                   const std::vector<std::int64_t>& lengths, std::int32_t spareParts,
                   std::uint64_t maxSliceSize = kPar2MaxSliceSize);

// Slices of a file of length bytes.
std::uint64_t Par2SlicesOf(std::uint64_t length, std::uint64_t sliceSize);

}  // namespace fendro
