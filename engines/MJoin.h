// TJoiner analyses a split set from its ".001" file and writes the concatenation of its
// consecutive parts into one file. Every failure of a join is recorded: in Outcome, and in
// the error state, its view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Files.h"
#include "MCommon.h"
#include "SplitSet.h"

namespace fendro {

class TDigestPool;
class TTemporaryOutput;
struct TJoinJournal;

// The next name to try when name is taken: NAME.joined, NAME.joined.2, NAME.joined.3, ...
std::string NextJoinedName(const std::string& name);

class TJoiner : public TErrorState {
 public:
  static constexpr int kBlockSize = fendro::kBlockSize;

  TJoiner();
  ~TJoiner();
  TJoiner(const TJoiner&) = delete;
  TJoiner& operator=(const TJoiner&) = delete;

  // Validates the name and analyses the set: its parts, their sizes and identities, and its
  // checksum file when there is one. "Integer overflow" passes out uncaught.
  void SetSplitFileName(const std::string& path);
  // Appends the separator when missing and recomputes OutputFileName.
  void SetOutputDir(const std::string& directory);
  // OutputDir + BaseName; when that is taken (by any entry: a file, a directory, a FIFO, a
  // link even dangling), the first free of NAME.joined, NAME.joined.2, NAME.joined.3, ...
  void MakeOutputFileName();
  // Sets TotalSize and PartCount from the consecutive parts on disk; yields TotalSize.
  std::int64_t CountParts();
  // Checks the chosen set and runs JoinFiles' copy; every failure is recorded.
  void Join();
  // The copy loop over the set as the analysis of sourceBase found it, on the run's own copy
  // of that analysis: parts 1..N (N from the checksum file when there is one), each of the
  // size and the very file found, into a temporary file beside destination, renamed to it
  // (never over another file) once complete and on the device. A part missing, changed or
  // replaced since fails the join; a part added after N is not joined (Outcome.Message says
  // so). A set with a gap fails before anything is written. With VerifyChecksums and a
  // checksum file, so does a set that the file does not match in its parts and sizes, and a
  // part whose digest, computed by workers during the copy, differs stops the join. Holds
  // the set's lock (TSetLock) while it runs. Ends in Outcome, its failures recorded.
  void JoinFiles(std::string sourceBase, std::string destination);

  std::string SplitFileName;
  std::string OutputDir;
  std::string OutputFileName;
  std::string BaseName;
  std::string SourceDir;
  std::int64_t FirstPartSize = 0;
  std::int64_t TotalSize = 0;
  std::int32_t PartCount = 0;
  TSetChecksums Checksums;  // the set's checksum file, read at analysis (found only, when
                            // VerifyChecksums is false)
  // Check the parts against it while joining; false before the analysis: it is not read.
  bool VerifyChecksums = true;
  // Writes the joined bytes to standard output instead of a file. Checked, a part's bytes go
  // out only once its digest has been found good: the workers read each part ahead of the
  // copy, which reads it again.
  bool ToStandardOutput = false;
  // Joins into the first part instead of a copy, needing no room for a second one: every
  // part checked against the checksum file first (refused without one, or without
  // VerifyChecksums), then each later part appended to the first part's file and deleted
  // once its bytes are on the device, and the first part given the joined file's name (in
  // the set's directory, whatever OutputDir says) at the end. A journal beside the set
  // (TJoinJournal) records every step, so that a run cut short is finished by the next.
  bool InPlace = false;
  unsigned ChecksumWorkers = 0;  // digest threads; 0: one per processor core
  bool Verified = false;         // the last join checked every part against the file
  // With PAR2 files beside the set (spare parts), a join first checks the parts with them
  // and rebuilds the bad ones, under the set's lock; when the spares do not suffice it fails
  // before anything is written. False: the set is joined as it is.
  bool RepairParts = true;
  // Whether a join asks the directory again for spare parts at its start (they may have come
  // since the analysis, as in a window), or takes what the analysis of the set it joins found
  // (a program that starts the join as soon as it has analysed).
  bool SparesLookedForAtStart = true;
  std::vector<std::string> Rebuilt;  // the parts the last join rebuilt, full paths
  // At analysis, for a set with spare parts whose walk found a part missing: "x.003 is
  // missing; it will be rebuilt from the spare parts" (instead of the gap's error).
  std::string SpareNote;
  bool HasSpares = false;  // the set has PAR2 files, as analysis found
  // "x.257 follows the set and was not joined", of the last join; empty when none follows.
  std::string Unjoined;
  bool Aborted = false;
  TProgressEvent OnProgress;
  // How the last run ended; when done, Message says whether the parts were checked and
  // names a part that follows the set and was not joined.
  TOutcome Outcome;
  TProgressInfo Progress;  // how far the current run has got

  // Why the set on disk does not match its checksum file as far as names and sizes tell:
  // an unusable file, a listed part missing, a part not listed, a size that cannot be.
  // Empty when they match or there is no checksum file.
  std::string ChecksumProblem() const;
  // Why a join of the analysed set would be refused before anything is written: a gap, a
  // part its checksum file lists that is missing, a size that cannot be, an unusable
  // checksum file. Empty when a join may start (sizes that only the parts' digests can
  // rule on included).
  std::string Refusal() const;
  // What a join started now would replace: "replaces NAME from the last join" when
  // OutputFileName is this joiner's own earlier output; empty when it replaces nothing.
  std::string ReplacedOutputNotice() const;
  // The name an in-place join of the analysed set would give it now: in the set's directory,
  // the set's name or the first free NAME.joined, ...
  std::string InPlaceOutputName() const;
  // Whether an in-place join of the set was cut short and waits for a run to finish it.
  bool InPlacePending() const;

 private:
  struct TAnalysis;
  struct TRun;
  struct TProblem {
    std::string Message;        // empty: none
    std::string Path;           // the file it concerns
    bool NeedsDigests = false;  // the sizes tie: the parts' digests will tell
  };
  // readChecksums false: the checksum file is found, not read (a join that checks nothing).
  static std::shared_ptr<const TAnalysis> Analyse(const std::string& base, bool readChecksums);
  // Why the set does not match its checksum file as far as names and sizes tell;
  // digestMatches breaks a tie of sizes, when it is given.
  static TProblem ChecksumProblemOf(const TAnalysis& analysis,
                                    const std::function<bool(std::int32_t)>& digestMatches);
  // Records the analysis' error (SetError: an empty message is none).
  void FailAnalysis(const std::string& message);
  // A set with a gap, or with no first part, fails before anything is written.
  static void RefuseIncomplete(TRun& run);
  // With the set locked: the parts checked with the spare parts and the bad ones rebuilt
  // (Rebuilt, and run.SpareNote says what happened); false when aborted meanwhile.
  bool RepairFromSpares(TRun& run, const std::string& base);
  // JoinFiles' work within a run, the run's checks, the set locked, then the copy.
  void RunJoinFiles(TRunScope& scope, const std::string& sourceBase,
                    const std::string& destination);
  // The copy, with the set locked; run.Current() names the file that an exception concerns.
  void RunJoin(TRun& run, const std::string& destination);
  // Opens part run.Part, its digest checked first when the output takes no byte back;
  // false when aborted while waiting for it.
  bool NextPart(TRun& run, TUntypedFile& input);
  // Ends a join whose every byte is written: "each part checked against ...", and a part
  // that follows the set and was not joined.
  void EndJoined(TRun& run, const std::string& written);
  // Opens part n as input, refusing a part that is not what the analysis found.
  void OpenPart(TRun& run, TUntypedFile& input);
  // When the sizes tie: waits for every part's digest (serving messages) and raises for the
  // part(s) whose size is wrong. False when aborted while waiting.
  bool CheckDigestsTell(TRun& run);
  // Raises, naming it, for the first part up to last whose digest has been computed and
  // differs from the checksum file's, in part order; wait: wait (serving messages) for all.
  // False when aborted while waiting.
  bool CheckDigests(TRun& run, std::int32_t last, bool wait);
  // Whether path is the file the last join wrote, unchanged since, which a join may
  // replace: the same identity alone could be a new file on a reused inode.
  bool IsOwnOutput(const std::string& path) const;
  // The join into the first part (MJoinInPlace.cpp): begun, or taken up where a run left it.
  void RunJoinInPlace(TRunScope& scope);
  // Checks the whole set and writes the journal that an in-place join starts with; false
  // when aborted meanwhile.
  bool BeginInPlace(TRun& run, const std::string& journalPath, TJoinJournal& journal);
  // Takes up a journal's join: the parts it appended deleted, the rest checked again;
  // false when there is nothing left but the journal, or when aborted.
  bool ResumeInPlace(TRun& run, const std::string& journalPath, TJoinJournal& journal);
  // Appends each part after journal.Appended to the first part; false when aborted.
  bool AppendInPlace(TRun& run, const std::string& journalPath, TJoinJournal& journal);
  // Gives the complete output the name destination or the next free one; yields it.
  std::string Publish(TTemporaryOutput& output, const std::string& destination);

  std::shared_ptr<const TAnalysis> analysis_;  // the last analysis; each run takes it whole
  // The file the last join wrote, as it was then, which a rerun replaces.
  std::optional<TFileVersion> ownOutput_;
  std::string analysisError_;  // what the last analysis found wrong; empty: nothing
};

}  // namespace fendro
