// Checking and repairing a split set with its PAR2 files, ours or another tool's, as long as
// the files they describe are the set's parts. Verify finds the parts that are missing or
// damaged and, where the slices are smaller than a part, which of their slices; it counts the
// recovery slices whose packets check and says whether they suffice. Repair rebuilds what
// is lost, each part under a temporary name, checked against its description before it
// takes the part's name; when the spares do not suffice it writes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Par2Codec.h"
#include "Par2Pool.h"
#include "Par2Reader.h"
#include "SplitSetOutput.h"

namespace fendro {

enum class TPar2PartState : std::uint8_t { Good, Missing, Damaged };

struct TPar2PartCheck {
  std::int32_t Number = 0;  // the part's number in the set
  std::string Path;
  TPar2PartState State = TPar2PartState::Good;
  std::int64_t Size = -1;                // on disk; -1 when missing
  std::string Detail;                    // why, when there is more to say than the state
  std::size_t File = 0;                  // its index in the set's description
  std::vector<std::uint32_t> BadSlices;  // slices to rebuild, by global index
};

// Lost slices rebuilt in one repair at most: the factors of every slice in every lost one
// and the system's solution grow with their square and cube.
inline constexpr std::uint32_t kPar2MaxLostSlices = 512;

struct TPar2Verdict {
  std::int32_t BadParts = 0;
  std::int32_t SpareParts = 0;  // good recovery slices, in whole parts' worth
  std::uint32_t BadSlices = 0;
  std::uint32_t RecoverySlices = 0;  // whose packets check
  std::uint32_t SlicesPerPart = 1;
  bool Repairable = false;   // every bad slice can be rebuilt (true when there is none)
  bool TooManyLost = false;  // more than kPar2MaxLostSlices, however many spares there are

  // "can be repaired: 2 bad parts, 3 spare parts", "cannot be repaired: 3 bad parts, 2 spare
  // parts", "nothing to repair: 2 spare parts", with the slices added where a part is more
  // than one.
  std::string Text() const;
};

class TPar2Checker {
 public:
  // base: the set's directory and base name. par2Files: the set's PAR2 files; found beside
  // the set (FindPar2Files) when empty.
  explicit TPar2Checker(std::string base, std::vector<std::string> par2Files = {});
  ~TPar2Checker();
  TPar2Checker(const TPar2Checker&) = delete;
  TPar2Checker& operator=(const TPar2Checker&) = delete;

  unsigned Workers = 0;                                         // 0: one per processor core
  std::int64_t MemoryBudget = std::int64_t{128} * 1024 * 1024;  // rebuilt slices held at once

  // Reads the PAR2 files and checks every part they describe, calling serve between waits.
  // False when serve asked to stop. A set that cannot be checked (no usable PAR2 file, a
  // described file that is not a part of this set) ends with Error set.
  bool Verify(const TPar2Serve& serve);
  const std::string& Error() const { return error_; }
  const TPar2Set& Set() const { return set_; }
  const std::vector<TPar2PartCheck>& Parts() const { return parts_; }
  const TPar2Verdict& Verdict() const { return verdict_; }

  // After Verify: rebuilds every bad part. False when serve asked to stop (nothing is
  // replaced). Raises Exception, replacing nothing, when the spares do not suffice, and when
  // a part cannot be written or its rebuilt bytes do not match its description.
  bool Repair(const TPar2Serve& serve);
  // The parts Repair rebuilt, full paths in part order.
  const std::vector<std::string>& Rebuilt() const { return rebuilt_; }

  // Progress: bytes read of those the run reads (the total grows by what it finds damaged).
  std::int64_t BytesDone() const;
  std::int64_t BytesTotal() const { return bytesTotal_; }

 private:
  void Judge();
  bool Rebuild(const TPar2Serve& serve);

  std::string base_;
  std::vector<std::string> par2Files_;
  std::unique_ptr<TPar2Pool> pool_;
  TPar2Set set_;
  std::vector<TPar2PartCheck> parts_;
  TPar2Verdict verdict_;
  std::optional<TPar2Solution> solution_;
  std::vector<std::unique_ptr<TPositionalOutput>> temps_;  // one for each bad part
  std::vector<std::string> rebuilt_;
  std::string error_;
  std::int64_t bytesTotal_ = 0;
};

}  // namespace fendro
