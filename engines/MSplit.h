// TFileSplitter cuts one file into a split set: parts of PartSize KiB (blocks of 1024 bytes),
// named base.001, base.002, ... after an older set of the same name has been deleted.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "MCommon.h"
#include "SplitSet.h"

namespace fendro {

class TDigestPool;

class TFileSplitter {
 public:
  static constexpr int kBlockSize = fendro::kBlockSize;

  TFileSplitter();
  ~TFileSplitter();
  TFileSplitter(const TFileSplitter&) = delete;
  TFileSplitter& operator=(const TFileSplitter&) = delete;

  // Stores the source; derives OutputDir (only while it is empty), BaseName, FirstPartName.
  void SetFileName(const std::string& path);
  // Stores the directory as given (it ends in the separator, or is empty).
  void SetOutputDir(const std::string& directory);
  void SetPartSize(TKib kib) { PartSize = kib; }
  // Names the set otherwise than after its source: a stream ("-") has no name of its own.
  void SetBaseName(const std::string& name);

  // The set a split of FileName would write now, with PartSize or PartCount: the very plan
  // the run executes. Raises as the run would fail: the source unreadable, a count that
  // whole kilobytes cannot make.
  TSplitPlan Plan() const;

  // SplitFile(FileName, OutputDir + BaseName, PartSize).
  void Split();
  // Deletes every part of an older set of that base, whatever its number and whatever gap
  // precedes it, and its checksum file base.sha256, which would not match the new set. One
  // that cannot be deleted raises, naming it.
  void DeleteOldParts(const std::string& destinationBase);
  // The run: opens the source (a regular file, or with ReadStreams a stream read to its end:
  // "-", a pipe, a FIFO, a device; a stream takes no PartCount, and the older set stays
  // until its first block has come), plans the set (PlanSplit) from its size, checks the names the
  // run writes (their length, and what is in the way of each), takes the set's lock, deletes
  // the older set, and writes the parts the plan names. A source found shorter than its size
  // at the start, or longer at the end, fails the run ("SOURCE changed while it was being
  // split"). With WriteChecksumFile, workers hash each finished part meanwhile, and
  // base.sha256 is written (whole, through a temporary name) once every part is, and so are
  // the spare parts. A run that fails or is aborted deletes the parts it wrote
  // (TRunScope::Written) and leaves neither, so that what is left cannot pass for a whole set,
  // and its message says so; the older set stays deleted. Ends in Outcome: a file error passes
  // to the caller (Passes); a full disk, met by any write, is recorded as "Error: out of disk
  // space: PATH". A part size below 1 fails before anything is touched.
  void SplitFile(std::string source, std::string destinationBase, TKib partSizeKib);

  std::string FileName;
  std::string FirstPartName;
  std::string OutputDir;
  std::string BaseName;
  TKib PartSize = 0;
  // Instead of PartSize, when above 0: the smallest whole KiB that cuts the source, as the
  // run finds it, into at most this many parts (PartSizeForCount).
  std::int64_t PartCount = 0;
  TProgressEvent OnProgress;
  bool WriteChecksumFile = true;  // base.sha256 beside the parts
  // A source that is no regular file is read as a stream (TSplitSource), "-" as standard
  // input; off, such a source is refused, and "-" is a file of that name.
  bool ReadStreams = false;
  // Run after each part is complete (its digest taken first, since it may move the part
  // away) and at the end on the checksum file, through the shell (TChildProcess) with the
  // file's path as its argument and in $FENDRO_PART, the part's number in
  // $FENDRO_PART_NUMBER (empty for the checksum file). The run waits for it; a command that
  // fails fails the run, naming the file and how the command ended. With SpareParts, whose
  // writer reads the parts to its end, the parts go to the command once the spare parts are
  // written, then the checksum file and the PAR2 files. Empty: none.
  std::string PartCommand;
  // Digest threads; 0: one per processor core. Two keep up with the copy where the
  // processor hashes in hardware; more only compete with it (measured in bench/).
  unsigned ChecksumWorkers = 2;
  // Spare parts written beside the set as PAR2 files (SplitSetSpares): any SpareParts parts
  // can later be rebuilt. Like the checksum file, they are written only once every part is,
  // and a run that ends otherwise leaves none. The source's size must be known in advance.
  std::int32_t SpareParts = 0;
  unsigned SpareWorkers = 0;  // recovery threads; 0: one per processor core
  bool Aborted = false;
  TOutcome Outcome;        // how the last run ended
  TProgressInfo Progress;  // how far the current run has got

 private:
  void MakeFirstPartName();
  // The plan of a source of size bytes: in parts of partSizeKib, or of the size that makes
  // partCount parts when it is above 0.
  static TSplitPlan PlanFor(std::int64_t size, TKib partSizeKib, std::int64_t partCount);
  // SplitFile's work within its run.
  void RunSplit(TRunScope& run, const std::string& source, const std::string& destinationBase,
                TKib partSizeKib);
  void DeleteOldParts(const TSetScan& scan);
  // PartCommand on a complete file: part number, or the checksum file (number 0). False
  // when aborted meanwhile, the command stopped. A file the command moved away is no longer
  // the run's to delete (written).
  bool RunPartCommand(const std::string& command, TDigestPool* pool, const std::string& path,
                      std::int32_t number, TRunFiles& written);
  // Waits for the parts' digests, serving messages, and writes them as base.sha256; false
  // when the run was aborted meanwhile. A part that cannot be hashed fails the run naming it.
  bool SaveChecksums(TRunScope& run, TDigestPool& pool, const std::string& destinationBase,
                     const std::vector<std::int64_t>& partSizes);

  std::array<unsigned char, kBlockSize> buffer_{};
};

}  // namespace fendro
