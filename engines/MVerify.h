// TVerifier checks a split set against the checksum file beside its first part: every
// listed part present, of a plausible size and with the listed digest, and no part on
// disk that the file does not list. The digests are computed by a pool of workers while
// the run keeps the window served, as every engine does, between short waits.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "MChecksumFile.h"
#include "MCommon.h"

namespace fendro {

// The checksum file of the set with this base: BASE.sha256, else BASE.md5, else
// BASE.sfv; empty when there is none.
std::string FindChecksumFile(const std::string& base);

// The part number that name (without directory) has as a part of the set whose base's
// file name is baseName: "movie.avi.007" -> 7. 0 when it is no canonical part name.
std::int32_t PartNumberOfName(std::string_view name, std::string_view baseName);

// What a set's checksum file says, by part number: what the joiner and the window need.
struct TSetChecksums {
  std::string Path;  // the checksum file; empty when the set has none
  TDigestKind Kind = dkSha256;
  std::map<std::int32_t, std::string> Digests;  // part number -> lower-case hex
  // Malformed lines, and lines naming no part of this set or a part a second time.
  std::vector<TChecksumLineError> Errors;
  std::string Error;  // why the file cannot be used at all; empty when it can

  bool Found() const { return !Path.empty(); }
  bool Usable() const { return Found() && Error.empty(); }
  std::int32_t LastPart() const { return Digests.empty() ? 0 : Digests.rbegin()->first; }
};

// Reads the checksum file at path as that of the set with this base.
TSetChecksums ReadSetChecksums(const std::string& base, const std::string& path);
// Finds the set's checksum file and reads it; Path is empty when there is none.
TSetChecksums ReadSetChecksums(const std::string& base);

enum TPartState : std::uint8_t {
  psGood,
  psMissing,
  psWrongSize,
  psDamaged,
  psUnlisted,
  psUnreadable
};

// "OK", "MISSING", "WRONG SIZE", "DAMAGED", "UNLISTED", "UNREADABLE".
std::string_view PartStateText(TPartState state);

struct TPartCheck {
  std::int32_t Number = 0;  // part number; 0 for a name of the set that is not canonical
  std::string Name;         // file name without directory
  std::string Path;         // full path
  TPartState State = psGood;
  std::int64_t Size = -1;  // size on disk; -1 when missing
  std::string Detail;      // why, when there is more to say than the state
};

class TVerifier {
 public:
  TVerifier() = default;
  TVerifier(const TVerifier&) = delete;
  TVerifier& operator=(const TVerifier&) = delete;

  // A set's ".001" or its checksum file (.sha256, .md5, .sfv). Finds and reads the
  // checksum file (Checksums), nothing else; the run looks at the parts.
  void SetFileName(const std::string& path);
  // Checks every part. Outcome: rrDone when the check ran to its end, whatever it found
  // (AllGood tells); rrFailed when there is no usable checksum file; rrAborted.
  void Verify();
  // Every part good, every line of the checksum file understood, and the run complete.
  bool AllGood() const;

  std::string FileName;
  std::string BaseName;  // the set's path less the part number
  TSetChecksums Checksums;
  std::vector<TPartCheck> Parts;  // after a run: the bad first, each group in part order
  unsigned Workers = 0;           // digest threads; 0: one per processor core
  TProgressEvent OnProgress;      // each part hashed, once, in part order, as the run gets to it
  bool Aborted = false;
  TOutcome Outcome;
  TProgressInfo Progress;  // bytes hashed of the bytes to hash

 private:
  void ListParts(std::int32_t last);
  void CheckSizes(std::int32_t last);
  void HashParts();
  void Summarise();
};

}  // namespace fendro
