/*
 * Looks at what a directory holds of a split set and acts on it: finding parts, measuring the
 * unbroken run from part 1, describing gaps, and announcing or deleting an older set. A TSetScan
 * lists the directory once and sorts the entries; the other functions mostly work from that
 * snapshot. Walking the parts needs a scan made with TDetail::Files, because a part without file
 * information ends the run, while the notice and the deletion use the entry kinds alone.
 */
#include "SplitSet.h"

#include <algorithm>

#include "Exceptions.h"
#include "MChecksumFile.h"
#include "MCommon.h"
#include "MProgressText.h"
#include "Par2Names.h"
#include "Path.h"

namespace fendro {

TSetScan::TSetScan(const std::string& base, TDetail detail) : base_(base) {
  const std::string dir = ExtractFilePath(base);
  const std::string baseName = ExtractFileName(base);
  // The checksum file's names in the order they are looked for.
  std::string checksumNames[3];
  // The kinds serve both as indexes 0 to 2 and as rank, the lowest winning.
  for (const TDigestKind kind : {dkSha256, dkMd5, dkCrc32})
    checksumNames[kind] = baseName + std::string(ChecksumExtension(kind));
  int checksumFound = 3;  // the kind found first in that order; 3 while none
  const std::string firstPartName = baseName + std::string(kFirstPartExtension);
  for (TDirectoryEntry& entry : DirectoryEntries(dir)) {
    if (!IsPartLikeName(entry.Name, baseName)) {
      // A plain file counts at once; an entry such as a link counts only if FileExists confirms
      // it. Once one is found, the test is skipped.
      if (!hasPar2Files_ && entry.Kind != TEntryKind::Other &&
          (IsPar2FileOf(entry.Name, baseName) || IsPar2FileOf(entry.Name, firstPartName)))
        hasPar2Files_ = entry.Kind == TEntryKind::File || FileExists(dir + entry.Name);
      // Looks only for kinds ranked above the one already found, so the result does not depend on
      // the listing's order: after a match at 1, only index 0 can replace it.
      for (int kind = 0; kind < checksumFound; ++kind) {
        if (entry.Name == checksumNames[kind]) {
          checksumFound = kind;
          if (kind == dkSha256)
            sha256Kind_ = entry.Kind;
        }
      }
      continue;
    }
    TSetEntry part;
    // The number is taken before the name is moved out of the entry. A part-like name that yields
    // 0 goes to others_.
    part.Number = PartNumberOfName(entry.Name, baseName);
    part.Kind = entry.Kind;
    part.Name = std::move(entry.Name);
    (part.Number != 0 ? parts_ : others_).push_back(std::move(part));
  }
  if (detail == TDetail::Files)
    QueryFiles(dir);
  std::sort(parts_.begin(), parts_.end(),
            [](const TSetEntry& a, const TSetEntry& b) { return a.Number < b.Number; });
  std::sort(others_.begin(), others_.end(),
            [](const TSetEntry& a, const TSetEntry& b) { return a.Name < b.Name; });
  if (checksumFound < 3)
    checksumFile_ = dir + checksumNames[checksumFound];
}

// Asks for all files and links in one call, with queried and names kept in step so that infos[i]
// belongs to queried[i]. The pointers hold because neither list changes here; sorting comes
// afterwards.
void TSetScan::QueryFiles(const std::string& dir) {
  std::vector<TSetEntry*> queried;
  std::vector<std::string> names;
  for (std::vector<TSetEntry>* list : {&parts_, &others_}) {
    for (TSetEntry& part : *list) {
      if (part.Kind == TEntryKind::File || part.Kind == TEntryKind::Link) {
        queried.push_back(&part);
        names.push_back(part.Name);
      }
    }
  }
  std::vector<std::optional<TFileInfo>> infos = RegularFileInfos(dir, names);
  for (std::size_t i = 0; i < queried.size(); ++i)
    queried[i]->File = infos[i];
}

// Tries the direct position first, then a binary search, which needs parts_ sorted by number. With
// parts 1, 2 and 4, part 2 is found at index 1, while part 4 would be at index 3, past the end,
// and is found by the search.
const TSetEntry* TSetScan::Find(std::int32_t number) const {
  // A set without gaps holds part n at n - 1.
  const auto at = static_cast<std::size_t>(number) - 1;
  if (number >= 1 && at < parts_.size() && parts_[at].Number == number)
    return &parts_[at];
  const auto it =
      std::lower_bound(parts_.begin(), parts_.end(), number,
                       [](const TSetEntry& entry, std::int32_t n) { return entry.Number < n; });
  return it != parts_.end() && it->Number == number ? &*it : nullptr;
}

// Counts the parts from 1 up to the first that is absent or has no file information, then notes
// the range of those beyond it. Parts 1, 2, 4 and 5 give Count 2, FirstAfterGap 4 and LastAfterGap
// 5.
TPartWalk WalkParts(const TSetScan& scan) {
  TPartWalk walk;
  for (const TSetEntry& part : scan.Parts()) {
    if (part.Number != walk.Count + 1 || !part.File)
      break;
    walk.TotalSize = AddSize(walk.TotalSize, part.File->Size);
    walk.Parts.push_back(*part.File);
    ++walk.Count;
  }
  for (const TSetEntry& part : scan.Parts()) {
    if (part.Number <= walk.Count + 1 || !part.File)
      continue;
    if (walk.FirstAfterGap == 0)
      walk.FirstAfterGap = part.Number;
    walk.LastAfterGap = part.Number;
  }
  return walk;
}

TPartWalk WalkParts(const std::string& base) {
  return WalkParts(TSetScan(base, TSetScan::TDetail::Files));
}

// Empty when there is no gap. With parts 1, 2, 4 and 5 it names part 3 as missing and 4 to 5 as
// following; a single part after the gap is named alone.
std::string GapMessage(const std::string& base, const TPartWalk& walk) {
  if (!walk.HasGap())
    return {};
  const std::string following = walk.FirstAfterGap == walk.LastAfterGap
                                    ? PartFileName(base, walk.FirstAfterGap) + " follows"
                                    : PartFileName(base, walk.FirstAfterGap) + " to " +
                                          PartFileName(base, walk.LastAfterGap) + " follow";
  return "Part " + PartFileName(base, walk.Count + 1) + " is missing (" + following + ")";
}

namespace {
// Deletes the file or link at path; a name already gone is no failure.
void DeleteOlder(const std::string& path) {
  if (DeleteFile(path))
    return;
  const TFileError error = LastFileError();
  if (error.Kind == TErrorKind::NotFound)
    return;
  throw EInOutError(
      error, "Cannot delete " + path + ", part of an older set: " + IoErrorMessage(error), path);
}
}  // namespace

namespace {
// What of an older set a split deletes: files and links, never what it cannot delete as one.
bool IsOlderSetFile(TEntryKind kind) {
  return kind == TEntryKind::File || kind == TEntryKind::Link;
}
std::string OlderChecksumFile(const TSetScan& scan) {
  return scan.Base() + std::string(ChecksumExtension(dkSha256));
}
}  // namespace

// Part-like names without a number are left alone. The first deletion that fails throws, and what
// was deleted before it stays deleted.
void DeleteOlderSet(const TSetScan& scan) {
  const std::string dir = ExtractFilePath(scan.Base());
  for (const TSetEntry& part : scan.Parts()) {
    if (IsOlderSetFile(part.Kind))
      DeleteOlder(dir + part.Name);
  }
  if (IsOlderSetFile(scan.Sha256Kind()))
    DeleteOlder(OlderChecksumFile(scan));
  // Recovery files of the older parts would take the new ones for damaged.
  for (const std::string& path : FindPar2Files(scan.Base()))
    DeleteOlder(path);
}

std::string OlderSetNotice(const TSetScan& scan) {
  const auto parts = std::count_if(scan.Parts().begin(), scan.Parts().end(),
                                   [](const TSetEntry& part) { return IsOlderSetFile(part.Kind); });
  // The checksum file is mentioned only when there are no parts to replace.
  if (parts > 0)
    return "replaces an older set of " + CountText(parts, "part", "parts");
  if (IsOlderSetFile(scan.Sha256Kind()))
    return "replaces an older " + ExtractFileName(OlderChecksumFile(scan));
  return {};
}

// A directory that cannot be scanned gives no notice instead of an error.
std::string OlderSetNotice(const std::string& base) {
  try {
    return OlderSetNotice(TSetScan(base, TSetScan::TDetail::Kinds));
  } catch (const Exception&) {
    return {};
  }
}

TSetChecksums ReadSetChecksums(const TSetScan& scan) {
  if (scan.ChecksumFile().empty())
    return {};
  return ReadSetChecksums(scan.Base(), scan.ChecksumFile());
}

void CheckNamesFit(const std::vector<std::string>& names) {
  for (const std::string& name : names)
    CheckNameFits(name);
}

TSetLock::TSetLock(const std::string& base) {
  // Only Busy raises; with any other result the run goes on.
  if (file_.Acquire(base) == TLockFile::TState::Busy)
    throw Exception(base + " is in use by another Fendro run");
}

}  // namespace fendro
