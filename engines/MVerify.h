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

#include "MCommon.h"
#include "SplitSet.h"

namespace fendro {

class TDigestPool;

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
  // Checks every part, on its own copy of what SetFileName found. Outcome: rrDone when the
  // check ran to its end, whatever it found (AllGood tells); rrFailed when there is no
  // usable checksum file or the check could not run; rrAborted.
  void Verify();
  // The last run complete, every part good and every line of its checksum file understood.
  bool AllGood() const;

  std::string FileName;
  std::string BaseName;  // the set's path less the part number
  TSetChecksums Checksums;
  std::vector<TPartCheck> Parts;  // after a run: the bad first, each group in part order
  bool HasSpares = false;         // after a run: PAR2 files were found beside the set
  unsigned Workers = 0;           // digest threads; 0: one per processor core
  TProgressEvent OnProgress;      // each part hashed, once, in part order, as the run gets to it
  bool Aborted = false;
  TOutcome Outcome;
  TProgressInfo Progress;  // bytes hashed of the bytes to hash

 private:
  struct TRun;
  void ListParts(TRun& run, const TSetScan& scan);
  // Takes what the pool hashed of the listed parts (the job of the ith number listed is
  // first + i) for the parts the scan found; false when aborted.
  bool HashParts(TRun& run, const TSetScan& scan, TDigestPool& pool, std::size_t first);
  // Hands the findings over to Parts and words them in Outcome.
  void Summarise(TRun& run, TRunScope& scope);

  bool allGood_ = false;  // of the last run
};

}  // namespace fendro
