/*
 * Checks or rebuilds a split set through one shared path, Run, which differs between the two in
 * the action it passes on and in the lock a repair takes. SetFileName has to come first, since Run
 * works from the BaseName and Par2Files derived there. CheckSpareParts fills Found, which Run
 * turns into an exception or the outcome's text.
 */
#include "MRepair.h"

#include <algorithm>

#include "Exceptions.h"
#include "Par2Names.h"
#include "Path.h"
#include "SplitSet.h"

namespace fendro {

void TRepairer::SetFileName(const std::string& path) {
  FileName = path;
  Par2Files.clear();
  if (!HasPar2Extension(path)) {
    BaseName = IsFirstPartName(path) ? BaseOfFirstPart(path) : path;
    return;
  }
  BaseName = Par2SetBaseOf(path);
  Par2Files = FindPar2Files(BaseName);
  // A given PAR2 file that the search missed goes in front, so the list is never empty for such a
  // path.
  if (std::find(Par2Files.begin(), Par2Files.end(), path) == Par2Files.end())
    Par2Files.insert(Par2Files.begin(), path);
}

void TRepairer::Check() {
  Run(TSpareAction::Check);
}

void TRepairer::Repair() {
  Run(TSpareAction::Repair);
}

void TRepairer::Run(TSpareAction action) {
  TRunScope run(Outcome, Aborted, Progress, TFailures::Recorded,
                action == TSpareAction::Repair ? "repairing" : "checking");
  run.Current = FileName;
  run.Do([&] {
    Found = {};
    if (!HasPar2Extension(FileName) && !IsFirstPartName(FileName))
      throw Exception(FileName + " is not the first part of a set (.001) nor a PAR2 file");
    run.Start();
    // The run's own copies: the owner may change the fields meanwhile.
    const std::string base = BaseName;
    const std::vector<std::string> files = Par2Files;
    // Declared outside the if so that a repair holds the lock until the lambda ends.
    std::optional<TSetLock> lock;
    if (action == TSpareAction::Repair) {
      run.Current = base;
      lock.emplace(base);
    }
    run.Current = files.empty() ? base + ".par2" : files.front();
    if (!CheckSpareParts(base, files, action, Workers, Aborted, Progress, Found))
      return;
    if (!Found.Error.empty())
      throw Exception(Found.Error);
    std::string text = Found.VerdictText();
    if (!Found.Rebuilt.empty()) {
      text = "rebuilt";
      for (std::size_t i = 0; i < Found.Rebuilt.size(); ++i)
        text += (i == 0 ? " " : ", ") + ExtractFileName(Found.Rebuilt[i]);
      text += " from the spare parts";
    }
    run.End(rrDone, text);
  });
}

}  // namespace fendro
