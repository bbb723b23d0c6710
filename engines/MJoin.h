// TJoiner analyses a split set from its ".001" file and writes the concatenation of its
// consecutive parts into one file. Every failure of a join ends in the error state.
#pragma once

#include <cstdint>
#include <string>

#include "MCommon.h"

namespace fendro {

class TJoiner : public TErrorState {
 public:
  static constexpr int kBlockSize = 1024;

  TJoiner();
  ~TJoiner();
  TJoiner(const TJoiner&) = delete;
  TJoiner& operator=(const TJoiner&) = delete;

  // Validates the name and analyses the set. "Integer overflow" passes out uncaught.
  void SetSplitFileName(const std::string& path);
  // Appends the separator when missing and recomputes OutputFileName.
  void SetOutputDir(const std::string& directory);
  // OutputDir + BaseName, or the same + ".joined" when that name is taken.
  void MakeOutputFileName();
  // Sets TotalSize and PartCount from the consecutive parts on disk; yields TotalSize.
  std::int64_t CountParts();
  // Checks the chosen set and runs JoinFiles; run-time errors end in the error state.
  void Join();
  // The copy loop: sourceBase.001, sourceBase.002, ... into destination.
  void JoinFiles(std::string sourceBase, std::string destination);

  std::string SplitFileName;
  std::string OutputDir;
  std::string OutputFileName;
  std::string BaseName;
  std::string SourceDir;
  std::int64_t FirstPartSize = 0;
  std::int64_t TotalSize = 0;
  std::int32_t PartCount = 0;
  bool Aborted = false;
  TProgressEvent OnProgress;
  TOutcome Outcome;        // how the last run ended
  TProgressInfo Progress;  // how far the current run has got

 private:
  // Records message as the error and the run's failure concerning path.
  void Fail(const std::string& message, const std::string& path);
  // JoinFiles' work; current names the file that an exception concerns.
  void RunJoin(const std::string& sourceBase, const std::string& destination, std::string& current);
};

}  // namespace fendro
