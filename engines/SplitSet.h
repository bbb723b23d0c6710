// The rules of a split set that every engine applies in the same way, in one module: the
// names of its parts (SplitSetNames), the sizes they must have and the plan a split writes
// (SplitSetSizes), its checksum file, found and read in bounded memory (SplitSetChecksums),
// the output written under a temporary name (SplitSetOutput), and here the one read of its
// directory a run makes, its walk and gaps, the deletion of an older set, the names a run
// writes and the lock that keeps two runs off one set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Files.h"
#include "SplitSetChecksums.h"
#include "SplitSetNames.h"
#include "SplitSetSizes.h"

namespace fendro {

// An entry of the set's directory named as a part of the set.
struct TSetEntry {
  std::int32_t Number = 0;  // 0 for a name spelt with extra zeros
  std::string Name;         // without directory
  TEntryKind Kind = TEntryKind::None;
  std::optional<TFileInfo> File;  // a regular file, links followed (a scan of files only)
};

// The set's directory read once; the names of the run are checked against it.
class TSetScan {
 public:
  enum class TDetail { Kinds, Files };
  // Kinds: what each entry named as a part is (no query beyond the listing where it tells);
  // Files: also which regular file each is and its size, one query per entry.
  TSetScan(const std::string& base, TDetail detail);

  const std::string& Base() const { return base_; }
  const std::vector<TSetEntry>& Parts() const { return parts_; }    // canonical, by number
  const std::vector<TSetEntry>& Others() const { return others_; }  // extra zeros, by name
  const TSetEntry* Find(std::int32_t number) const;
  // The set's checksum file as the listing found it: BASE.sha256, else BASE.md5, else
  // BASE.sfv, whatever stands under that name; empty when there is none.
  const std::string& ChecksumFile() const { return checksumFile_; }
  // What stands at BASE.sha256, the checksum file a split writes.
  TEntryKind Sha256Kind() const { return sha256Kind_; }
  // Whether the listing has a PAR2 file of the set that is a regular file (links followed):
  // one FindPar2Files would find.
  bool HasPar2Files() const { return hasPar2Files_; }

 private:
  // What each entry that may be a regular file is: one query each, within the directory.
  void QueryFiles(const std::string& dir);

  std::string base_;
  std::string checksumFile_;
  TEntryKind sha256Kind_ = TEntryKind::None;
  bool hasPar2Files_ = false;
  std::vector<TSetEntry> parts_;
  std::vector<TSetEntry> others_;
};

// The consecutive parts base.001, base.002, ... that are regular files, up to the first
// that is not, and the regular parts that follow that gap.
struct TPartWalk {
  std::int32_t Count = 0;
  std::int64_t TotalSize = 0;    // their sizes added up; EIntOverflow past the 64-bit range
  std::vector<TFileInfo> Parts;  // of parts 1..Count
  // The lowest and the highest part numbered above the first missing one; 0 when none.
  std::int32_t FirstAfterGap = 0;
  std::int32_t LastAfterGap = 0;

  bool HasGap() const { return FirstAfterGap != 0; }
};
TPartWalk WalkParts(const TSetScan& scan);
TPartWalk WalkParts(const std::string& base);
// "Part B.003 is missing (B.004 to B.006 follow)"; empty for a walk without a gap.
std::string GapMessage(const std::string& base, const TPartWalk& walk);

// Deletes every part of an older set with this base, whatever its number and whatever gap
// precedes it (each regular file or link named as a part), its checksum file base.sha256,
// and its PAR2 files. One that cannot be deleted raises EInOutError naming it, and what is left
// is older parts only.
void DeleteOlderSet(const TSetScan& scan);
// What DeleteOlderSet would delete, in words for the user before a split: "replaces an older
// set of 32 parts" (its checksum file goes with it), or "replaces an older x.sha256" when
// only that is there; empty when there is nothing to replace.
std::string OlderSetNotice(const TSetScan& scan);
// The same from a scan of the directory of the set with this base; empty also when the
// directory cannot be read, which the split itself then reports.
std::string OlderSetNotice(const std::string& base);

// The set's checksum file as the scan found it, read; Path is empty when there is none.
TSetChecksums ReadSetChecksums(const TSetScan& scan);

// Raises, before anything is deleted or written, when a name a run would write is too long
// for the file system: each of names (the last part, the longest, the checksum file, the
// output). Temporary and lock files are named to fit wherever these do.
void CheckNamesFit(const std::vector<std::string>& names);

// Keeps other Fendro runs off the set with this base while it lives: a second run fails at
// once. Where no lock file can be made (a read-only medium, a directory this user may not
// write), nobody's run can write the set there either, and the run goes on without one.
class TSetLock {
 public:
  explicit TSetLock(const std::string& base);  // raises "BASE is in use by another Fendro run"

 private:
  TLockFile file_;
};

}  // namespace fendro
