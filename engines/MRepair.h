// TRepairer checks a split set with its spare parts (the PAR2 files beside it) and rebuilds
// the parts that are missing or damaged, in place: each under a temporary name, checked
// against its description, then given the part's name. Given the set's first part or one
// of its PAR2 files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MCommon.h"
#include "SplitSetSpares.h"

namespace fendro {

class TRepairer {
 public:
  TRepairer() = default;
  TRepairer(const TRepairer&) = delete;
  TRepairer& operator=(const TRepairer&) = delete;

  // A set's ".001" or one of its PAR2 files: sets BaseName and Par2Files (the file given
  // alone, for a PAR2 file, with the others of the set that exist: they are searched for
  // the recovery slices).
  void SetFileName(const std::string& path);
  // The run: the parts' states and whether the spares suffice, in Found. Nothing is
  // written. Outcome: rrDone when the check ran to its end, whatever it found; rrFailed when
  // the set cannot be checked (no usable PAR2 file, one describing files of another set).
  void Check();
  // The run: holds the set's lock, checks, and rebuilds every bad part; Found.Rebuilt names
  // them. Fails, writing nothing, when the spares do not suffice.
  void Repair();

  std::string FileName;
  std::string BaseName;  // the set's path less the part number
  std::vector<std::string> Par2Files;
  TSpareCheck Found;     // of the last run
  unsigned Workers = 0;  // 0: one per processor core
  bool Aborted = false;
  TOutcome Outcome;
  TProgressInfo Progress;

 private:
  void Run(TSpareAction action);
};

}  // namespace fendro
