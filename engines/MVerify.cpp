#include "MVerify.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <set>

#include "DigestPool.h"
#include "Files.h"
#include "Gui.h"
#include "MProgressText.h"
#include "MUtil.h"
#include "Path.h"

namespace fendro {

namespace {

bool IsBad(const TPartCheck& part) {
  return part.State != psGood;
}

// The digits after base + "." of a name of the set, three or more; empty when it is not one.
std::string_view NumberText(std::string_view name, std::string_view baseName) {
  if (name.size() < baseName.size() + 4 || name.substr(0, baseName.size()) != baseName ||
      name[baseName.size()] != '.')
    return {};
  const std::string_view digits = name.substr(baseName.size() + 1);
  for (const char c : digits) {
    if (c < '0' || c > '9')
      return {};
  }
  return digits;
}

// The value of a run of digits, or 0 when it leaves the 32-bit range.
std::int32_t NumberValue(std::string_view digits) {
  std::int64_t n = 0;
  for (const char c : digits) {
    n = n * 10 + (c - '0');
    if (n > std::numeric_limits<std::int32_t>::max())
      return 0;
  }
  return static_cast<std::int32_t>(n);
}

std::int64_t Count(std::size_t n) {
  return static_cast<std::int64_t>(n);
}

}  // namespace

std::string FindChecksumFile(const std::string& base) {
  for (const TDigestKind kind : {dkSha256, dkMd5, dkCrc32}) {
    const std::string path = base + std::string(ChecksumExtension(kind));
    if (FileExists(path))
      return path;
  }
  return {};
}

std::int32_t PartNumberOfName(std::string_view name, std::string_view baseName) {
  const std::string_view digits = NumberText(name, baseName);
  const std::int32_t n = NumberValue(digits);
  // The one spelling PartFileName gives the number: no extra leading zeros.
  return n > 0 && PartNumberToStr(n) == digits ? n : 0;
}

TSetChecksums ReadSetChecksums(const std::string& base, const std::string& path) {
  TSetChecksums sums;
  sums.Path = path;
  TChecksumList list = LoadChecksumFile(path);
  sums.Kind = list.Kind;
  sums.Errors = std::move(list.Errors);
  sums.Error = std::move(list.Error);
  const std::string baseName = ExtractFileName(base);
  for (TChecksumEntry& entry : list.Entries) {
    const std::int32_t n = PartNumberOfName(entry.Name, baseName);
    if (n == 0) {
      sums.Errors.push_back({entry.Line, "lists a file that is not a part of this set"});
    } else if (!sums.Digests.emplace(n, std::move(entry.Digest)).second) {
      sums.Errors.push_back({entry.Line, "lists part " + PartNumberToStr(n) + " a second time"});
    }
  }
  if (sums.Error.empty() && sums.Digests.empty())
    sums.Error = path + ": the checksum file lists no part of this set";
  std::sort(
      sums.Errors.begin(), sums.Errors.end(),
      [](const TChecksumLineError& a, const TChecksumLineError& b) { return a.Line < b.Line; });
  return sums;
}

TSetChecksums ReadSetChecksums(const std::string& base) {
  const std::string path = FindChecksumFile(base);
  if (path.empty())
    return {};
  return ReadSetChecksums(base, path);
}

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
  const std::string ext = ExtractFileExt(path);
  if (ext == ".001") {
    BaseName = path.substr(0, path.size() - ext.size());
    Checksums = ReadSetChecksums(BaseName);
  } else if (ChecksumKindOfPath(path)) {
    BaseName = path.substr(0, path.size() - ext.size());
    Checksums = ReadSetChecksums(BaseName, path);
  } else {
    BaseName.clear();
  }
}

bool TVerifier::AllGood() const {
  return Outcome.Result == rrDone && Checksums.Usable() && Checksums.Errors.empty() &&
         std::none_of(Parts.begin(), Parts.end(), IsBad);
}

void TVerifier::Verify() {
  Aborted = false;
  Parts.clear();
  Progress = {};
  Outcome = {};
  if (BaseName.empty()) {
    Outcome = {rrFailed, FileName + ": not the first part of a set nor a checksum file", FileName};
    return;
  }
  if (!Checksums.Found()) {
    Outcome = {rrFailed,
               FileName + ": no checksum file beside it (" + ExtractFileName(BaseName) +
                   ".sha256, .md5 or .sfv)",
               FileName};
    return;
  }
  if (!Checksums.Usable()) {
    Outcome = {rrFailed, Checksums.Error, Checksums.Path};
    return;
  }
  const std::int32_t last = Checksums.LastPart();
  Progress.PartCount = last;
  ListParts(last);
  CheckSizes(last);
  HashParts();
  std::stable_sort(Parts.begin(), Parts.end(),
                   [](const TPartCheck& a, const TPartCheck& b) { return IsBad(a) && !IsBad(b); });
  Summarise();
}

// The parts up to the last listed, then the files of the set's name that the list does not
// cover: past the last listed, or spelt with extra leading zeros. The work is bounded by
// the list and the directory, never by a part number the list claims: a run of numbers
// neither listed nor present is one entry.
void TVerifier::ListParts(std::int32_t last) {
  const std::string dir = ExtractFilePath(BaseName);
  const std::string baseName = ExtractFileName(BaseName);
  std::set<std::int32_t> numbers;
  for (const auto& entry : Checksums.Digests)
    numbers.insert(entry.first);
  std::set<std::string> others;
  // Through the platform layer: names stay UTF-8 on Windows too.
  for (const std::string& name : DirectoryNames(dir)) {
    if (NumberText(name, baseName).size() < 3 || !FileExists(dir + name))
      continue;
    const std::int32_t n = PartNumberOfName(name, baseName);
    if (n >= 1 && n <= last)
      numbers.insert(n);
    else
      others.insert(name);
  }
  std::int32_t expected = 1;
  for (const std::int32_t n : numbers) {
    if (n > expected) {
      TPartCheck gap;
      gap.Number = expected;
      gap.Path = PartFileName(BaseName, expected);
      gap.Name = ExtractFileName(gap.Path);
      gap.State = psMissing;
      gap.Detail = n - 1 > expected
                       ? "not listed either, nor any part up to " + PartNumberToStr(n - 1)
                       : "not listed either";
      Parts.push_back(std::move(gap));
    }
    expected = n + 1;
    TPartCheck part;
    part.Number = n;
    part.Path = PartFileName(BaseName, n);
    part.Name = ExtractFileName(part.Path);
    const bool listed = Checksums.Digests.count(n) != 0;
    if (FileExists(part.Path)) {
      part.Size = FileSizeByName(part.Path);
      part.State = listed ? psGood : psUnlisted;
    } else {
      part.State = psMissing;
    }
    Parts.push_back(std::move(part));
  }
  // Past the last listed part in number order, names with extra zeros after them.
  std::vector<TPartCheck> unlisted;
  for (const std::string& name : others) {
    TPartCheck part;
    part.Name = name;
    part.Path = dir + name;
    part.Number = PartNumberOfName(name, baseName);
    part.Size = FileSizeByName(part.Path);
    part.State = psUnlisted;
    unlisted.push_back(std::move(part));
  }
  std::stable_sort(unlisted.begin(), unlisted.end(), [](const TPartCheck& a, const TPartCheck& b) {
    const auto key = [](const TPartCheck& p) {
      return p.Number == 0 ? std::numeric_limits<std::int32_t>::max() : p.Number;
    };
    return key(a) < key(b);
  });
  for (TPartCheck& part : unlisted)
    Parts.push_back(std::move(part));
}

// All but the last part have the size of the split; the last holds the rest. The size of
// the split is taken as the one most parts before the last agree on, so that one short or
// long part is named rather than all the others.
void TVerifier::CheckSizes(std::int32_t last) {
  std::map<std::int64_t, std::int32_t> votes;
  for (const TPartCheck& part : Parts) {
    if (part.Size >= 0 && part.Number >= 1 && part.Number < last)
      ++votes[part.Size];
  }
  std::int64_t partSize = -1;
  std::int32_t most = 0;
  for (const auto& [size, count] : votes) {
    if (count >= most) {
      most = count;
      partSize = size;
    }
  }
  if (partSize < 0)
    return;
  for (TPartCheck& part : Parts) {
    if (part.State != psGood)
      continue;
    const bool isLast = part.Number == last;
    const bool plausible = isLast ? part.Size <= partSize && part.Size > 0 : part.Size == partSize;
    if (!plausible) {
      part.State = psWrongSize;
      part.Detail = std::to_string(part.Size) + " bytes, " + (isLast ? "at most " : "") +
                    std::to_string(partSize) + " expected";
    }
  }
}

void TVerifier::HashParts() {
  TDigestPool pool(Checksums.Kind, Workers);
  std::vector<std::pair<TPartCheck*, std::size_t>> jobs;
  for (TPartCheck& part : Parts) {
    if (part.State != psGood)
      continue;
    jobs.emplace_back(&part, pool.Submit(part.Path, 0, -1));
    Progress.BytesTotal = std::max<std::int64_t>(Progress.BytesTotal, 0) + part.Size;
  }
  if (Progress.BytesTotal < 0)
    Progress.BytesTotal = 0;
  std::size_t waitingFor = 0;  // the first job not yet ended, in part order
  std::size_t reported = 0;    // jobs whose part OnProgress was told of
  bool all = jobs.empty();
  for (;;) {
    while (waitingFor < jobs.size() && pool.Finished(jobs[waitingFor].second))
      ++waitingFor;
    // Every part once, in part order, up to the one the run waits for.
    for (; reported < jobs.size() && reported <= waitingFor; ++reported) {
      const TPartCheck& part = *jobs[reported].first;
      Progress.Part = part.Number;
      if (OnProgress)
        OnProgress(part.Path);
    }
    Progress.BytesDone = pool.BytesHashed();
    ProcessMessagesWaiting();
    if (Aborted || all)
      break;
    all = pool.WaitAllFor(std::chrono::milliseconds(5));
  }
  if (Aborted) {
    pool.Cancel();
    return;
  }
  Progress.BytesDone = pool.BytesHashed();
  for (const auto& [part, index] : jobs) {
    const TDigestResult result = pool.Result(index);
    if (!result.Ok) {
      part->State = psUnreadable;
      part->Detail = result.Error;
    } else if (result.Digest != Checksums.Digests.at(part->Number)) {
      part->State = psDamaged;
    } else if (result.Bytes != part->Size) {
      // Changed while it was read: the digest is not of the size checked.
      part->State = psWrongSize;
      part->Detail = "changed while it was read";
    }
  }
}

void TVerifier::Summarise() {
  if (Aborted) {
    Outcome = {rrAborted, "Verification aborted", FileName};
    return;
  }
  const std::size_t bad =
      static_cast<std::size_t>(std::count_if(Parts.begin(), Parts.end(), IsBad));
  std::string text;
  if (bad != 0)
    text = CountText(Count(bad), "bad part", "bad parts") + " of " +
           CountText(Count(Parts.size()), "part", "parts");
  else if (Checksums.Errors.empty())
    text = "All " + CountText(Count(Parts.size()), "part", "parts") + " good";
  else
    text = CountText(Count(Parts.size()), "part", "parts") + " good";
  if (!Checksums.Errors.empty())
    text += "; " + CountText(Count(Checksums.Errors.size()), "line", "lines") + " of " +
            ExtractFileName(Checksums.Path) + " not understood";
  Outcome = {rrDone, text, FileName};
}

}  // namespace fendro
