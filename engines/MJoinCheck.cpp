// The join's check of a set against its checksum file: names, then sizes, then digests.
#include <algorithm>
#include <string>

#include "DigestPool.h"
#include "Exceptions.h"
#include "Gui.h"
#include "MJoin.h"
#include "MJoinRun.h"
#include "Path.h"
#include "SplitSet.h"

namespace fendro {

// RunJoin's OpenPart and CheckDigests both build their message here, so a replaced part reads the
// same whether the copy or a digest worker noticed it.
std::string ChangedSinceAnalysed(const std::string& part, const std::string& how) {
  return "Part " + part + " has changed since the set was analysed: " + how;
}

std::string TJoiner::ChecksumProblem() const {
  // Without an analysis there is nothing to judge; with ChecksumsRead false only the checksum
  // file's path is known, and its list must not be compared.
  if (!analysis_ || !analysis_->ChecksumsRead)
    return {};
  return ChecksumProblemOf(*analysis_, {}).Message;
}

std::string TJoiner::Refusal() const {
  // Kept apart from ErrorMessage, which each run clears as it begins, so a gap found at analysis
  // still refuses here after a failed join.
  if (!analysisError_.empty())
    return analysisError_;
  // Parts the checksum file finds missing may be rebuilt: the join's check tells.
  if (!analysis_ || !VerifyChecksums || (RepairParts && HasSpares))
    return {};
  const TProblem problem = ChecksumProblemOf(*analysis_, {});
  // A tie of sizes is no refusal yet: only a join computes the digests that settle it.
  return problem.NeedsDigests ? std::string() : problem.Message;
}

TJoiner::TProblem TJoiner::ChecksumProblemOf(
    const TAnalysis& analysis, const std::function<bool(std::int32_t)>& digestMatches) {
  const TSetChecksums& sums = analysis.Checksums;
  TProblem problem;
  if (!sums.Found())
    return problem;
  problem.Path = sums.Path;
  if (!sums.Usable()) {
    problem.Message = sums.Error;
    return problem;
  }
  const std::string listFile = ExtractFileName(sums.Path);
  const std::int32_t count = analysis.Walk.Count;
  // The larger count catches both mismatches. With 3 parts on disk and 5 listed, part 4 is
  // reported missing; with 5 on disk and 3 listed, part 4 is reported as not listed.
  const std::int32_t last = std::max(count, sums.LastPart());
  // Names first: a part that is missing or foreign says more than the sizes it upsets.
  for (std::int32_t n = 1; n <= last; ++n) {
    const std::string part = PartFileName(analysis.Base, n);
    problem.Path = part;
    if (n > count) {
      problem.Message = "Part " + part + " is missing (listed in " + listFile + ")";
      return problem;
    }
    if (!sums.Lists(n)) {
      problem.Message = "Part " + part + " is not listed in " + listFile;
      return problem;
    }
  }
  TPartSizes sizes;
  sizes.reserve(static_cast<std::size_t>(count));
  for (std::int32_t n = 1; n <= count; ++n)
    sizes.emplace_back(n, analysis.Walk.Parts[static_cast<std::size_t>(n - 1)].Size);
  const TSizeRuling ruling = RuleOnSizes(sizes, count, digestMatches);
  // Parts 1..count, part n at n - 1.
  const auto sizeOf = [&](std::int32_t n) { return sizes[static_cast<std::size_t>(n - 1)].second; };
  if (ruling.Wrong.empty()) {
    // Path still names the last part from the loop above; a set without a problem must name none.
    problem.Path.clear();
    return problem;
  }
  // Set only on a first pass made without digests. If a pass with them is still undecided, the
  // message below is final.
  problem.NeedsDigests = ruling.Undecided() && !digestMatches;
  const std::int32_t first = ruling.Wrong.front();
  problem.Path = PartFileName(analysis.Base, first);
  if (!ruling.Undecided()) {
    problem.Message = "Part " + problem.Path +
                      " has the wrong size: " + SizeDetail(first, sizeOf(first), count, ruling);
    return problem;
  }
  // No digest tells which size is right: every part that disagrees is named.
  std::string named;
  for (std::size_t i = 0; i < ruling.Wrong.size(); ++i) {
    const std::int32_t n = ruling.Wrong[i];
    // At most five parts are named: of 8 wrong ones, five are followed by " and 3 more". Three
    // wrong ones read "a, b and c".
    if (i == 5) {
      named += " and " + std::to_string(ruling.Wrong.size() - i) + " more";
      break;
    }
    named += std::string(i == 0                         ? ""
                         : i + 1 == ruling.Wrong.size() ? " and "
                                                        : ", ") +
             PartFileName(analysis.Base, n) + " (" + std::to_string(sizeOf(n)) + " bytes)";
  }
  problem.Message = "The sizes of " + named + " disagree, and no digest tells which is right";
  return problem;
}

// Runs after the parts are submitted to the pool and before RunJoin, so a wrong size stops the
// join before any output exists. On an abort the run is ended here, because RunJoinFiles then
// simply returns.
bool TJoiner::CheckDigestsTell(TRun& run) {
  // Every part's digest is due before the copy starts; a part's comes in as its worker ends.
  if (!WaitPumping(Aborted, [&](auto slice) { return run.Pool->WaitAllFor(slice); })) {
    run.Scope.End(rrAborted, {}, run.Base());
    return false;
  }
  const TAnalysis& analysis = *run.Analysis;
  const TProblem problem = ChecksumProblemOf(analysis, [&](std::int32_t n) {
    // Parts were submitted in order from 1, so part n has index n - 1. A part that could not be
    // read counts as not matching.
    const TDigestResult result = run.Pool->Result(static_cast<std::size_t>(n - 1));
    return result.Ok && analysis.Checksums.Matches(n, result.Digest);
  });
  if (!problem.Message.empty()) {
    run.Current() = problem.Path;
    throw Exception(problem.Message);
  }
  return true;
}

// run.Checked counts the parts already passed and carries over between calls, so no part is judged
// twice. A bad part 3 is not reported while part 2 is unfinished, which keeps failures in part
// order.
bool TJoiner::CheckDigests(TRun& run, std::int32_t last, bool wait) {
  const TSetChecksums& sums = run.Analysis->Checksums;
  for (; run.Checked < last; ++run.Checked) {
    const auto index = static_cast<std::size_t>(run.Checked);
    if (!run.Pool->Finished(index) && (!wait || !WaitPumping(Aborted, [&](auto slice) {
          return run.Pool->WaitFor(index, slice);
        })))
      return wait ? false : true;
    const TDigestResult result = run.Pool->Result(index);
    const std::int32_t n = run.Checked + 1;
    const std::string part = PartFileName(run.Base(), n);
    if (result.Ok && sums.Matches(n, result.Digest))
      continue;
    // Set before the throw, so that the run's outcome concerns this part and not the one being
    // copied.
    run.Current() = part;
    if (result.Replaced)
      throw Exception(ChangedSinceAnalysed(part, "it is another file"));
    throw Exception(result.Ok ? "Part " + part + " is damaged: its " +
                                    std::string(DigestName(sums.Kind)) + " digest differs from " +
                                    ExtractFileName(sums.Path)
                              : "Cannot read " + part + ": " + result.Error);
  }
  return true;
}

}  // namespace fendro
