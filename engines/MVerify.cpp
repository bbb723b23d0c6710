#include "MVerify.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <span>

#include "DigestPool.h"
#include "Exceptions.h"
#include "Files.h"
#include "Gui.h"
#include "MProgressText.h"
#include "MUtil.h"
#include "Path.h"
#include "SplitSetSpares.h"

namespace fendro {

namespace {

bool IsBad(const TPartCheck& part) {
  return part.State != psGood;
}

std::int64_t Count(std::size_t n) {
  return static_cast<std::int64_t>(n);
}

// Parts named to the workers at a time.
constexpr std::size_t kSubmitSlice = 1024;

}  // namespace

// What a run works on: its own copies, whatever the owner chooses meanwhile.
struct TVerifier::TRun {
  std::string FileName;
  std::string BaseName;
  TSetChecksums Checksums;
  unsigned Workers = 0;
  std::int32_t Last = 0;
  std::vector<TPartCheck> Parts;  // the run's findings, Parts once it ends
};

std::string_view PartStateText(TPartState state) {
  switch (state) {
    case psGood:
      return "OK";
    case psMissing:
      return "MISSING";
    case psWrongSize:
      return "WRONG SIZE";
    case psDamaged:
      return "DAMAGED";
    case psUnlisted:
      return "UNLISTED";
    case psUnreadable:
      break;
  }
  return "UNREADABLE";
}

void TVerifier::SetFileName(const std::string& path) {
  FileName = path;
  Checksums = {};
  Parts.clear();
  if (IsFirstPartName(path)) {
    BaseName = BaseOfFirstPart(path);
    Checksums = ReadSetChecksums(BaseName);
  } else if (ChecksumKindOfPath(path)) {
    BaseName = BaseOfChecksumFile(path);
    Checksums = ReadSetChecksums(BaseName, path);
  } else {
    BaseName.clear();
  }
}

bool TVerifier::AllGood() const {
  return Outcome.Result == rrDone && allGood_;
}

void TVerifier::Verify() {
  TRun run{FileName, BaseName, Checksums, Workers, Checksums.LastPart(), {}};
  TRunScope scope(Outcome, Aborted, Progress, TFailures::Recorded, "checking");
  scope.Start();
  scope.Current = run.FileName;
  allGood_ = false;
  Parts.clear();
  HasSpares = false;
  if (run.BaseName.empty()) {
    scope.End(rrFailed, run.FileName + ": not the first part of a set nor a checksum file",
              run.FileName);
    return;
  }
  if (!run.Checksums.Found()) {
    scope.End(rrFailed,
              run.FileName + ": no checksum file beside it (" + ExtractFileName(run.BaseName) +
                  ".sha256, .md5 or .sfv)",
              run.FileName);
    return;
  }
  if (!run.Checksums.Usable()) {
    scope.End(rrFailed, run.Checksums.Error, run.Checksums.Path);
    return;
  }
  Progress.PartCount = run.Last;
  scope.Do([&] {
    // Every listed part goes to the workers, by name, to be hashed while the directory is
    // read: the scan then tells which of them count, and whether each digest is of the file
    // it found. Not looked at yet, each is opened only if it is a regular file. In slices:
    // a handoff per part would cost more than hashing a small one, and one for them all
    // would keep the workers waiting until the last is named.
    TDigestPool pool(run.Checksums.Kind, run.Workers);
    pool.OpenWithin(std::make_shared<const TDirectoryHandle>(ExtractFilePath(run.BaseName)));
    const std::span<const std::int32_t> listed = run.Checksums.Numbers();
    std::size_t first = 0;
    std::vector<TDigestPool::TRange> ranges;
    for (std::size_t from = 0; from < listed.size(); from += kSubmitSlice) {
      const std::span<const std::int32_t> slice =
          listed.subspan(from).first(std::min<std::size_t>(kSubmitSlice, listed.size() - from));
      ranges.clear();
      ranges.reserve(slice.size());
      for (const std::int32_t n : slice)
        ranges.push_back({PartFileName(run.BaseName, n), 0, -1, std::nullopt, true});
      const std::size_t at = pool.SubmitAll(std::move(ranges));
      if (from == 0)
        first = at;
    }
    const TSetScan scan(run.BaseName, TSetScan::TDetail::Files);
    HasSpares = HasSpareParts(scan);
    ListParts(run, scan);
    if (!HashParts(run, scan, pool, first)) {
      scope.End(rrAborted, "Verification aborted", run.FileName);
      return;
    }
    if (std::any_of(run.Parts.begin(), run.Parts.end(), IsBad))
      std::stable_sort(
          run.Parts.begin(), run.Parts.end(),
          [](const TPartCheck& a, const TPartCheck& b) { return IsBad(a) && !IsBad(b); });
    Summarise(run, scope);
  });
}

// The parts up to the last listed, then the files of the set's name that the list does not
// cover: past the last listed, or spelt with extra leading zeros. The work is bounded by
// the list and the directory, never by a part number the list claims: a run of numbers
// neither listed nor present is one entry.
void TVerifier::ListParts(TRun& run, const TSetScan& scan) {
  const std::string dir = ExtractFilePath(run.BaseName);
  std::vector<std::int32_t> present;  // in number order, as the scan has them
  std::vector<const TSetEntry*> others;
  for (const TSetEntry& entry : scan.Parts()) {
    if (!entry.File)
      continue;
    if (entry.Number <= run.Last)
      present.push_back(entry.Number);
    else
      others.push_back(&entry);
  }
  // The numbers listed or present, each once, in order.
  const std::span<const std::int32_t> listed = run.Checksums.Numbers();
  std::vector<std::int32_t> numbers;
  numbers.reserve(listed.size() + present.size());
  std::set_union(listed.begin(), listed.end(), present.begin(), present.end(),
                 std::back_inserter(numbers));
  for (const TSetEntry& entry : scan.Others()) {
    if (entry.File)
      others.push_back(&entry);
  }
  std::int32_t expected = 1;
  for (const std::int32_t n : numbers) {
    if (n > expected) {
      TPartCheck gap;
      gap.Number = expected;
      gap.Path = PartFileName(run.BaseName, expected);
      gap.Name = ExtractFileName(gap.Path);
      gap.State = psMissing;
      gap.Detail = n - 1 > expected
                       ? "not listed either, nor any part up to " + PartNumberToStr(n - 1)
                       : "not listed either";
      run.Parts.push_back(std::move(gap));
    }
    expected = n + 1;
    TPartCheck part;
    part.Number = n;
    part.Path = PartFileName(run.BaseName, n);
    part.Name = ExtractFileName(part.Path);
    const TSetEntry* entry = scan.Find(n);
    if (entry != nullptr && entry->File) {
      part.Size = entry->File->Size;
      part.State = run.Checksums.Lists(n) ? psGood : psUnlisted;
    } else {
      part.State = psMissing;
    }
    run.Parts.push_back(std::move(part));
  }
  // Past the last listed part in number order, names with extra zeros after them.
  for (const TSetEntry* entry : others) {
    TPartCheck part;
    part.Name = entry->Name;
    part.Path = dir + entry->Name;
    part.Number = entry->Number;
    part.Size = entry->File->Size;
    part.State = psUnlisted;
    run.Parts.push_back(std::move(part));
  }
}

// Waits for the digests of the listed parts present, then rules on the sizes with what they
// tell.
bool TVerifier::HashParts(TRun& run, const TSetScan& scan, TDigestPool& pool, std::size_t first) {
  const std::span<const std::int32_t> listed = run.Checksums.Numbers();
  std::vector<std::pair<TPartCheck*, std::size_t>> jobs;  // in part order
  TPartSizes sizes;                                       // the present parts up to the last listed
  jobs.reserve(run.Parts.size());
  sizes.reserve(run.Parts.size());
  for (TPartCheck& part : run.Parts) {
    if (part.Size >= 0 && part.Number >= 1 && part.Number <= run.Last)
      sizes.emplace_back(part.Number, part.Size);
    if (part.State != psGood)
      continue;
    const auto at = std::lower_bound(listed.begin(), listed.end(), part.Number) - listed.begin();
    jobs.emplace_back(&part, first + static_cast<std::size_t>(at));
    Progress.BytesTotal = std::max<std::int64_t>(Progress.BytesTotal, 0) + part.Size;
  }
  if (Progress.BytesTotal < 0)
    Progress.BytesTotal = 0;
  std::size_t waitingFor = first;  // the first job not yet ended
  std::size_t reported = 0;        // jobs whose part OnProgress was told of
  const bool all = WaitPumping(Aborted, [&](std::chrono::milliseconds slice) {
    const bool done = jobs.empty() || pool.WaitAllFor(slice);
    waitingFor = pool.FinishedFrom(waitingFor);
    // Every part once, in part order, up to the one the run waits for.
    for (; reported < jobs.size() && jobs[reported].second <= waitingFor; ++reported) {
      const TPartCheck& part = *jobs[reported].first;
      Progress.Part = part.Number;
      if (OnProgress)
        OnProgress(part.Path);
    }
    Progress.BytesDone = pool.BytesHashed();
    return done;
  });
  if (!all) {
    pool.Cancel();
    return false;
  }
  Progress.BytesDone = pool.BytesHashed();
  std::vector<TDigestResult> collected = pool.Collect();
  // A digest of another file than the scan found (the part replaced meanwhile) tells nothing
  // of the part.
  for (const auto& [part, index] : jobs) {
    TDigestResult& result = collected[index];
    if (result.Ok && result.Opened != scan.Find(part->Number)->File->Id) {
      result = {};
      result.Error = "replaced by another file";
      result.Replaced = true;
    }
  }
  const TSizeRuling ruling = RuleOnSizes(sizes, run.Last, [&](std::int32_t n) {
    const auto it = std::lower_bound(jobs.begin(), jobs.end(), n,
                                     [](const std::pair<TPartCheck*, std::size_t>& job,
                                        std::int32_t k) { return job.first->Number < k; });
    if (it == jobs.end() || it->first->Number != n)
      return false;
    const TDigestResult& result = collected[it->second];
    return result.Ok && result.Bytes == it->first->Size && run.Checksums.Matches(n, result.Digest);
  });
  for (const auto& [part, index] : jobs) {
    const TDigestResult& result = collected[index];
    if (std::binary_search(ruling.Wrong.begin(), ruling.Wrong.end(), part->Number)) {
      part->State = psWrongSize;
      part->Detail = SizeDetail(part->Number, part->Size, run.Last, ruling);
    } else if (!result.Ok) {
      part->State = psUnreadable;
      part->Detail =
          result.Replaced ? "replaced by another file while it was checked" : result.Error;
    } else if (!run.Checksums.Matches(part->Number, result.Digest)) {
      part->State = psDamaged;
    } else if (result.Bytes != part->Size) {
      // Changed while it was read: the digest is not of the size checked.
      part->State = psWrongSize;
      part->Detail = "changed while it was read";
    }
  }
  return true;
}

void TVerifier::Summarise(TRun& run, TRunScope& scope) {
  const std::size_t bad =
      static_cast<std::size_t>(std::count_if(run.Parts.begin(), run.Parts.end(), IsBad));
  const std::int64_t lines = run.Checksums.ErrorCount;
  std::string text;
  if (bad != 0)
    text = CountText(Count(bad), "bad part", "bad parts") + " of " +
           CountText(Count(run.Parts.size()), "part", "parts");
  else if (lines == 0)
    text = "All " + CountText(Count(run.Parts.size()), "part", "parts") + " good";
  else
    text = CountText(Count(run.Parts.size()), "part", "parts") + " good";
  if (lines != 0)
    text += "; " + CountText(lines, "line", "lines") + " of " +
            ExtractFileName(run.Checksums.Path) + " not understood";
  allGood_ = bad == 0 && lines == 0;
  Parts = std::move(run.Parts);
  scope.End(rrDone, text, run.FileName);
}

}  // namespace fendro
