/*
 * Plans how a file divides into parts and judges the sizes of parts found on disk. PlanSplit fills
 * the plan whose parts ForEachPlannedPart walks. RuleOnSizes votes on the part size and lists the
 * parts that break it; SizeDetail then words one of those parts, and needs the same ruling and
 * last number to do so.
 */
#include "SplitSetSizes.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "SplitSetNames.h"

namespace fendro {

TSplitPlan PlanSplit(std::int64_t fileSize, TKib partSizeKib) {
  TSplitPlan plan;
  plan.FileSize = fileSize;
  plan.PartSizeKib = partSizeKib;
  plan.PartBytes = static_cast<std::int64_t>(partSizeKib) * kKib;
  // Must come before the division below, which would otherwise divide by zero.
  if (partSizeKib < 1)
    return plan;
  if (fileSize <= 0) {
    plan.Count = 1;
    plan.LastBytes = 0;
    return plan;
  }
  // Rounds up by testing the remainder, since adding PartBytes - 1 first could overflow. 2500
  // bytes in parts of 1024 give 2 + 1 = 3 parts, the last of 2500 - 2048 = 452; 2048 bytes give 2,
  // the last one full.
  plan.Count = fileSize / plan.PartBytes + (fileSize % plan.PartBytes != 0 ? 1 : 0);
  plan.LastBytes = fileSize - (plan.Count - 1) * plan.PartBytes;
  return plan;
}

bool ForEachPlannedPart(
    const TSplitPlan& plan, const std::string& destinationBase,
    const std::function<void(const std::string& name, std::int64_t bytes)>& visit) {
  if (plan.Count > INT32_MAX)
    return false;
  for (std::int64_t k = 1; k <= plan.Count; ++k)
    visit(PartFileName(destinationBase, static_cast<std::int32_t>(k)), plan.BytesOfPart(k));
  return true;
}

TSizeRuling RuleOnSizes(const TPartSizes& sizes, std::int32_t last,
                        const std::function<bool(std::int32_t)>& digestMatches) {
  TSizeRuling ruling;
  std::map<std::int64_t, std::int32_t> votes;
  for (const auto& [n, size] : sizes) {
    // The last part has no vote, as it may rightly be shorter.
    if (n < last)
      ++votes[size];
  }
  std::int32_t most = 0;
  for (const auto& [size, count] : votes) {
    // The map runs from small to large, so Tied ends up ascending and its back is the largest
    // candidate.
    if (count > most) {
      most = count;
      ruling.Tied.clear();
    }
    if (count == most)
      ruling.Tied.push_back(size);
  }
  // With no part before the last there is nothing to measure against, and no part is named.
  if (ruling.Tied.empty())
    return ruling;
  if (ruling.Tied.size() == 1) {
    ruling.PartSize = ruling.Tied.front();
  } else if (digestMatches) {
    // A part whose digest matches its listed one has the right size.
    std::vector<std::int64_t> confirmed;
    for (const auto& [n, size] : sizes) {
      // The digest is asked for last, so only for a tied size not yet confirmed. Two confirmed
      // sizes leave the tie standing.
      if (n < last &&
          std::find(ruling.Tied.begin(), ruling.Tied.end(), size) != ruling.Tied.end() &&
          std::find(confirmed.begin(), confirmed.end(), size) == confirmed.end() &&
          digestMatches(n))
        confirmed.push_back(size);
    }
    if (confirmed.size() == 1)
      ruling.PartSize = confirmed.front();
  }
  // While undecided, the last part is held to the largest tied size, so it is too big only if it
  // exceeds every candidate.
  const std::int64_t largest = ruling.PartSize >= 0 ? ruling.PartSize : ruling.Tied.back();
  for (const auto& [n, size] : sizes) {
    bool wrong = false;
    if (n == last) {
      wrong = size <= 0 || size > largest;
    } else if (ruling.PartSize >= 0) {
      wrong = size != ruling.PartSize;
    } else {
      // Undecided: name each part that disagrees with a neighbour before the last.
      for (const std::int32_t neighbour : {n - 1, n + 1}) {
        const auto it = std::lower_bound(sizes.begin(), sizes.end(), neighbour,
                                         [](const std::pair<std::int32_t, std::int64_t>& part,
                                            std::int32_t k) { return part.first < k; });
        // Absent neighbours are passed over. Sizes 1024, 1024, 100, 100 before the last name parts
        // 2 and 3, where the size changes, but not 1 and 4.
        if (neighbour >= 1 && neighbour < last && it != sizes.end() && it->first == neighbour &&
            it->second != size)
          wrong = true;
      }
    }
    if (wrong)
      ruling.Wrong.push_back(n);
  }
  return ruling;
}

std::string SizeAgainst(std::uint64_t size, std::uint64_t expected, bool atMost) {
  return std::to_string(size) + " bytes, " + (atMost ? "at most " : "") + std::to_string(expected) +
         " expected";
}

std::string SizeDetail(std::int32_t n, std::int64_t size, std::int32_t last,
                       const TSizeRuling& ruling) {
  const std::string bytes = std::to_string(size) + " bytes";
  if (n == last || ruling.PartSize >= 0) {
    const std::int64_t expected = ruling.PartSize >= 0 ? ruling.PartSize : ruling.Tied.back();
    return SizeAgainst(static_cast<std::uint64_t>(size), static_cast<std::uint64_t>(expected),
                       n == last);
  }
  std::string others;
  for (const std::int64_t tied : ruling.Tied) {
    if (tied != size)
      others += (others.empty() ? "" : " or ") + std::to_string(tied);
  }
  return bytes + ", against " + others +
         " bytes of as many other parts, and no digest tells which is right";
}

}  // namespace fendro
