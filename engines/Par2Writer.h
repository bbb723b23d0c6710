// Spare parts for a split set: PAR2 2.0 files beside the parts, named as par2cmdline names
// them, so that any PAR2 tool verifies and repairs the set. BASE.par2 holds the main, file
// description, slice checksum and creator packets; each spare part is one file
// BASE.volE+M.par2 of M recovery slices (exponents E to E+M-1) followed by the same packets.
// Any K parts of the set can be rebuilt from K spare parts.
//
// The writer follows a split: it is told when each part is started and when it is complete;
// its workers hash the part as it is written and add it into the recovery slices once it is
// complete, while the split goes on. What
// does not fit in memory beside the copy is computed in further passes over the parts when
// the split has ended. Given parts that already exist, it works from them alone. The files
// are written under temporary names and renamed only when every one is complete.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Par2Plan.h"
#include "Par2Pool.h"

namespace fendro {

// One part as the PAR2 files describe it.
struct TPar2Input {
  std::string Path;  // the part; the files name it by its file name
  std::int64_t Length = 0;
  // Where its first bytes can be read before the part is written (a split's source, at the
  // part's offset there); empty: from the part itself, once it is written.
  std::string HeadPath;
  std::int64_t HeadOffset = 0;
};

struct TPar2WriterOptions {
  unsigned Workers = 0;  // 0: one per processor core
  // The recovery slices held in memory at once; beyond it, further passes over the parts.
  std::int64_t MemoryBudget = std::int64_t{128} * 1024 * 1024;
  std::uint64_t MaxSliceSize = kPar2MaxSliceSize;
  std::string Creator = "Fendro";
};

class TPar2Writer {
 public:
  // base: the set's directory and base name (the files are base.par2, base.vol...). Plans,
  // raising as PlanPar2 does, refuses (EInOutError) what stands in the way of a file as
  // CheckOutputPath does, and starts the workers.
  TPar2Writer(std::string base, std::vector<TPar2Input> inputs, std::int32_t spareParts,
              TPar2WriterOptions options = {});
  ~TPar2Writer();  // cancels, joins the workers, and leaves no temporary file
  TPar2Writer(const TPar2Writer&) = delete;
  TPar2Writer& operator=(const TPar2Writer&) = delete;

  const TPar2Plan& Plan() const { return plan_; }
  // The part inputs[index] has been created and is being written: its digests follow the
  // copy, so that they are ready soon after its last byte.
  void PartStarted(std::size_t index);
  // The part inputs[index] is complete on disk.
  void PartWritten(std::size_t index);
  // Takes every part not yet told of as written, waits for the workers, makes the passes
  // that did not fit, and writes the files, calling serve between waits and blocks. False
  // when serve asked to stop: nothing is left behind. Raises Exception (EInOutError for the
  // files), leaving nothing behind, when a part cannot be read or changed after it was
  // written, or a file cannot be written; an older file of a name is then left as it was,
  // unless a rename of the last step fails, which takes back those already renamed.
  bool Finish(const TPar2Serve& serve);
  void Cancel();

  // Progress: bytes processed of the bytes the run will process.
  std::int64_t BytesDone() const;
  std::int64_t BytesTotal() const { return bytesTotal_; }
  // The files written by Finish, full paths, in the plan's order.
  const std::vector<std::string>& Written() const { return written_; }

 private:
  struct TState;
  void Advance();
  void SubmitLaneJobs(std::size_t input);
  void WriteFiles(const TPar2Serve& serve, bool& stopped);

  std::string base_;
  std::vector<TPar2Input> inputs_;
  TPar2Plan plan_;
  TPar2WriterOptions options_;
  std::unique_ptr<TState> state_;
  std::int64_t bytesTotal_ = 0;
  std::int64_t bytesWritten_ = 0;
  std::vector<std::string> written_;
};

}  // namespace fendro
