// The rules of a split set that every engine applies in the same way: which names are its
// parts, the one read of its directory a run makes, its walk and gaps, the deletion of an
// older set, the sizes its parts must have, the names a run writes, the lock that keeps two
// runs off one set, and its checksum file, read in bounded memory.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Files.h"
#include "MChecksumFile.h"

namespace fendro {

// The part number that name (without directory) has as a part of the set whose base's
// file name is baseName: "movie.avi.007" -> 7. 0 when it is no canonical part name.
std::int32_t PartNumberOfName(std::string_view name, std::string_view baseName);
// Whether name is baseName + "." + three or more digits, canonical or not ("movie.avi.0007").
bool IsPartLikeName(std::string_view name, std::string_view baseName);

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

 private:
  std::string base_;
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
// precedes it (each regular file or link named as a part), and its checksum file
// base.sha256. One that cannot be deleted raises EInOutError naming it, and what is left
// is older parts only.
void DeleteOlderSet(const TSetScan& scan);
// What DeleteOlderSet would delete, in words for the user before a split: "replaces an older
// set of 32 parts" (its checksum file goes with it), or "replaces an older x.sha256" when
// only that is there; empty when there is nothing to replace.
std::string OlderSetNotice(const TSetScan& scan);
// The same from a scan of the directory of the set with this base; empty also when the
// directory cannot be read, which the split itself then reports.
std::string OlderSetNotice(const std::string& base);

// The sizes a set's parts must have: all but the last the size of the split, the last at
// least 1 byte and at most that. The size of the split is the one most parts before the last
// agree on, so that one short part is named rather than all the others.
struct TSizeRuling {
  std::int64_t PartSize = -1;       // -1 when the parts cannot tell
  std::vector<std::int64_t> Tied;   // the sizes tied at the top of the vote, if any
  std::vector<std::int32_t> Wrong;  // parts whose size breaks the rule, by number
  bool Undecided() const { return Tied.size() > 1 && PartSize < 0; }
};
// sizes: each present part up to last, by number. On a tie, a size is right when a part of
// that size has a digest that matches its listed one (digestMatches, which may be empty);
// when none does, every part whose size disagrees with a neighbour's is named, rather than
// one picked.
TSizeRuling RuleOnSizes(const std::map<std::int32_t, std::int64_t>& sizes, std::int32_t last,
                        const std::function<bool(std::int32_t)>& digestMatches = {});
// Why part n's size breaks the ruling: "100 bytes, 1024 expected".
std::string SizeDetail(std::int32_t n, std::int64_t size, std::int32_t last,
                       const TSizeRuling& ruling);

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

// What a set's checksum file lists, by part number, compact: the digests in binary.
class TListedDigests {
 public:
  explicit TListedDigests(TDigestKind kind);
  void Add(std::int32_t number, std::string_view hex, std::int32_t line);
  // Sorts by number; returns the lines that list a part a second time (the later ones).
  std::vector<std::pair<std::int32_t, std::int32_t>> Seal();  // (line, part number)

  bool Lists(std::int32_t number) const { return Index(number) >= 0; }
  bool Matches(std::int32_t number, std::string_view hex) const;
  std::span<const std::int32_t> Numbers() const { return numbers_; }
  bool Empty() const { return numbers_.empty(); }

 private:
  std::ptrdiff_t Index(std::int32_t number) const;
  std::size_t width_;  // bytes of one digest
  std::vector<std::int32_t> numbers_;
  std::vector<std::int32_t> lines_;   // until sealed
  std::vector<unsigned char> bytes_;  // width_ per entry, in the order of numbers_
};

// At most this many lines not understood are kept to be shown; the rest are counted.
inline constexpr std::size_t kShownLineErrors = 10;
// A checksum file is given up as unusable past this many lines not understood, or this
// many bytes of lines that name no part of the set: it is not the set's.
inline constexpr std::int64_t kMaxBadLines = 1000;
inline constexpr std::int64_t kMaxForeignBytes = 1024 * 1024;

struct TSetChecksums {
  std::string Path;  // the checksum file; empty when the set has none
  TDigestKind Kind = dkSha256;
  std::shared_ptr<const TListedDigests> Listed;  // shared by the copies a run takes
  // The first kShownLineErrors lines not understood: malformed, naming no part of this set,
  // or a part a second time; ErrorCount counts them all.
  std::vector<TChecksumLineError> Errors;
  std::int64_t ErrorCount = 0;
  std::string Error;  // why the file cannot be used at all; empty when it can

  bool Found() const { return !Path.empty(); }
  bool Usable() const { return Found() && Error.empty() && Listed; }
  bool Lists(std::int32_t n) const { return Listed && Listed->Lists(n); }
  bool Matches(std::int32_t n, std::string_view hex) const {
    return Listed && Listed->Matches(n, hex);
  }
  std::int32_t LastPart() const;
  std::span<const std::int32_t> Numbers() const;
};

// Reads a set's checksum file from pieces of it, keeping only what concerns the set.
class TSetChecksumReader {
 public:
  TSetChecksumReader(const std::string& base, const std::string& path, TDigestKind kind);
  // False once the file has proved unusable: more input changes nothing.
  bool Feed(std::string_view bytes);
  TSetChecksums Finish();

  TSetChecksumReader(const TSetChecksumReader&) = delete;
  TSetChecksumReader& operator=(const TSetChecksumReader&) = delete;

 private:
  bool Line(std::string_view text, std::int32_t number, bool tooLong);
  // Records a line not understood; malformed ones count towards kMaxBadLines. False once
  // the file is given up.
  bool BadLine(std::int32_t number, std::string reason, bool malformed);

  TSetChecksums sums_;
  std::string baseName_;
  std::shared_ptr<TListedDigests> listed_;
  TChecksumLines lines_;
  std::int64_t entries_ = 0;       // lines that list a file, of this set or not
  std::int64_t malformed_ = 0;     // lines not understood as checksum lines, and repeats
  std::int64_t foreignBytes_ = 0;  // bytes of lines listing files of no part of this set
};

// The checksum file of the set with this base: BASE.sha256, else BASE.md5, else BASE.sfv,
// whatever stands under that name (a FIFO or a dangling link is found, and fails to be read,
// rather than turning checking off); empty when there is none.
std::string FindChecksumFile(const std::string& base);
// Reads the checksum file at path as that of the set with this base; failures in Error.
TSetChecksums ReadSetChecksums(const std::string& base, const std::string& path);
// Finds the set's checksum file and reads it; Path is empty when there is none.
TSetChecksums ReadSetChecksums(const std::string& base);

}  // namespace fendro
