// A split set's spare parts: the PAR2 files beside its parts, as a split writes them, and
// the check and repair of a set with them that the repairer, the verifier's callers and the
// join share. The one place the engines meet the PAR2 module (Par2*). Part of the set's
// module (SplitSet*). A build without the module (Windows without gf-complete) has no
// spare parts: writing or checking them raises kNoSpareParts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MCommon.h"
#include "Par2Check.h"
#include "Par2Plan.h"
#include "SplitSetSizes.h"

namespace fendro {

class TSetScan;

inline constexpr char kNoSpareParts[] = "This build of Fendro has no spare parts (PAR2)";

// The spare parts a split of this plan to base would write: the slices, the files and
// their bytes. Raises, saying why, where PAR2 cannot protect the set so (too many slices,
// more spare parts than it allows, an empty set).
TPar2Plan PlanSpareParts(const TSplitPlan& plan, const std::string& base, std::int32_t spareParts);
// "5 parts + 2 spare parts (2.8 MiB)": the set line of DescribePlan with the spares.
std::string DescribeSparePlan(const TSplitPlan& plan, const TPar2Plan& spares);

// The PAR2 files beside a split: told of each part as it is created and once it is
// complete, it computes the spare parts on worker threads beside the copy, and writes them
// (each under a temporary name, renamed when all are complete) when the split ends well.
class TSpareWriter {
 public:
  // Plans (raising as PlanSpareParts does), refuses what stands in the way of a file, and
  // starts the workers (0: one per processor core). The parts' first bytes are read from
  // source at their offsets: they fix the files' identities before the parts exist. An
  // empty source: the parts exist already, and are read back alone.
  TSpareWriter(const std::string& source, const TSplitPlan& plan, const std::string& base,
               std::int32_t spareParts, unsigned workers);
  ~TSpareWriter();  // cancels and joins the workers; leaves no temporary file
  TSpareWriter(const TSpareWriter&) = delete;
  TSpareWriter& operator=(const TSpareWriter&) = delete;

  const TPar2Plan& Plan() const;
  void PartStarted(std::int32_t number);  // parts by number, 1-based
  void PartWritten(std::int32_t number);
  // Writes the files, serving the window between waits, progress counted from `before`
  // bytes already done; false when aborted (nothing is left behind). Raises as the PAR2
  // writer does, leaving nothing behind.
  bool Finish(const bool& aborted, TProgressInfo& progress, std::int64_t before);
  std::int64_t BytesTotal() const;
  // Deletes the files Finish wrote: the run failed after them.
  void Discard();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// What a check of a set with its PAR2 files found.
struct TSpareCheck {
  std::vector<TPar2PartCheck> Parts;  // every part the files describe, in part order
  TPar2Verdict Verdict;
  std::vector<std::string> Rebuilt;  // full paths of the parts a repair rebuilt
  std::string Error;  // why the set cannot be checked with its files; empty when it can

  bool AllGood() const { return Verdict.BadParts == 0; }
  // The bad parts: "x.003 missing, x.005 damaged".
  std::string BadPartsText() const;
  // The verdict's words: "can be repaired: 2 bad parts, 3 spare parts".
  std::string VerdictText() const;
};

// Whether the set with this base has PAR2 files beside it.
bool HasSpareParts(const std::string& base);
// The same as a scan of its directory found it.
bool HasSpareParts(const TSetScan& scan);

enum class TSpareAction : std::uint8_t { Check, Repair };

// Checks the set of base with par2Files (those beside the set when empty) and, with Repair,
// rebuilds its bad parts in place, each checked against its description before it takes
// the part's name. The caller holds the set's lock when it repairs. Serves the window and
// keeps progress between waits; false when aborted, nothing replaced. A set that cannot be
// checked (no usable PAR2 file, one that describes another set's files) ends with Error
// set, nothing written. Raises when the spares do not suffice for a repair
// ("Cannot repair x: 3 bad parts (x.002 missing, ...), 2 spare parts: 1 spare part short"),
// before anything is written.
bool CheckSpareParts(const std::string& base, const std::vector<std::string>& par2Files,
                     TSpareAction action, unsigned workers, const bool& aborted,
                     TProgressInfo& progress, TSpareCheck& result);

}  // namespace fendro
