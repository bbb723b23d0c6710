// The sizes of a split set: the plan that a split writes and executes, and the rule that the
// parts found on disk must keep. Part of the set's module (SplitSet*).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fendro {

// A part size counts kilobytes of 1024 bytes: KiB, the block of every copy as well.
using TKib = std::int32_t;
inline constexpr std::int64_t kKib = 1024;
inline constexpr int kBlockSize = static_cast<int>(kKib);
// The part size a split takes unless told otherwise.
inline constexpr TKib kDefaultPartSizeKib = 1400;
// The largest part size a split takes.
inline constexpr TKib kMaxPartSizeKib = 2147483647;

// The set a split of FileSize bytes into parts of PartSizeKib writes.
struct TSplitPlan {
  std::int64_t FileSize = 0;
  TKib PartSizeKib = 0;
  std::int64_t Count = 0;      // 1 for an empty file (one empty part)
  std::int64_t PartBytes = 0;  // bytes in every part but the last
  std::int64_t LastBytes = 0;  // bytes in the last part

  // Bytes in part k, 1-based.
  std::int64_t BytesOfPart(std::int64_t k) const { return k < Count ? PartBytes : LastBytes; }
};

// Why a part size below 1 KiB is refused.
inline constexpr char kPartSizeTooSmall[] = "The part size must be at least 1 kilobyte";

// A part size below 1 KiB plans no parts (Count 0).
TSplitPlan PlanSplit(std::int64_t fileSize, TKib partSizeKib);

// Calls visit(name, bytes) for each part of the plan in order, named as the splitter names
// them (destinationBase.001, ...). False, visiting none, when the parts are more than part
// numbers go (INT32_MAX).
bool ForEachPlannedPart(
    const TSplitPlan& plan, const std::string& destinationBase,
    const std::function<void(const std::string& name, std::int64_t bytes)>& visit);

// The sizes a set's parts must have: all but the last the size of the split, the last at
// least 1 byte and at most that. The size of the split is the one most parts before the last
// agree on, so that one short part is named rather than all the others.
struct TSizeRuling {
  std::int64_t PartSize = -1;       // -1 when the parts cannot tell
  std::vector<std::int64_t> Tied;   // the sizes tied at the top of the vote, if any
  std::vector<std::int32_t> Wrong;  // parts whose size breaks the rule, by number
  bool Undecided() const { return Tied.size() > 1 && PartSize < 0; }
};
// Each present part up to last and its size, in number order. A vector, not a map: a set of
// many small parts is ruled on in one pass over memory laid out in a row.
using TPartSizes = std::vector<std::pair<std::int32_t, std::int64_t>>;
// On a tie, a size is right when a part of that size has a digest that matches its listed one
// (digestMatches, which may be empty); when none does, every part whose size disagrees with a
// neighbour's is named, rather than one picked.
TSizeRuling RuleOnSizes(const TPartSizes& sizes, std::int32_t last,
                        const std::function<bool(std::int32_t)>& digestMatches = {});
// "100 bytes, 1024 expected", or "at most 1024": the one wording of a size that is not the
// one expected.
// Unsigned, as PAR2 gives its lengths; a file's size is never negative.
std::string SizeAgainst(std::uint64_t size, std::uint64_t expected, bool atMost = false);
// Why part n's size breaks the ruling: "100 bytes, 1024 expected".
std::string SizeDetail(std::int32_t n, std::int64_t size, std::int32_t last,
                       const TSizeRuling& ruling);

}  // namespace fendro
