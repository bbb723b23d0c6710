// The join into the first part: no second copy of the set, and a journal that lets a run
// cut short be finished by the next.
#include <algorithm>
#include <memory>

#include "DigestPool.h"
#include "Exceptions.h"
#include "Files.h"
#include "Gui.h"
#include "JoinJournal.h"
#include "MJoin.h"
#include "MJoinRun.h"
#include "MUtil.h"
#include "Path.h"
#include "SplitSetSpares.h"

namespace fendro {

namespace {

// The checks a journal's parts must pass before any is appended: each of its size and
// digest, the file it was. Raises for the first that does not.
bool CheckJournalParts(TRunScope& scope, const bool& aborted, const TJoinJournal& journal,
                       const std::string& base, std::int32_t from, unsigned workers) {
  scope.Current.clear();  // a thread that cannot start concerns no file
  TDigestPool pool(journal.Kind, workers);
  const auto count = static_cast<std::int32_t>(journal.Parts.size());
  for (std::int32_t n = from; n <= count; ++n) {
    const TJoinJournal::TPart& part = journal.Parts[static_cast<std::size_t>(n - 1)];
    pool.Submit(PartFileName(base, n), 0, part.Size, part.Id);
  }
  if (!WaitPumping(aborted, [&](auto slice) { return pool.WaitAllFor(slice); }))
    return false;
  for (std::int32_t n = from; n <= count; ++n) {
    const TDigestResult result = pool.Result(static_cast<std::size_t>(n - from));
    const TJoinJournal::TPart& expected = journal.Parts[static_cast<std::size_t>(n - 1)];
    const std::string name = PartFileName(base, n);
    scope.Current = name;
    if (result.Replaced || (result.Ok && result.Bytes != expected.Size))
      throw Exception("Part " + name + " has changed since the join in place began");
    if (!result.Ok)
      throw Exception("Cannot read " + name + ": " + result.Error);
    if (result.Digest != expected.Digest)
      throw Exception("Part " + name + " is damaged: its " + std::string(DigestName(journal.Kind)) +
                      " digest differs from the one it had when the join in place began");
  }
  return true;
}

}  // namespace

std::string TJoiner::InPlaceOutputName() const {
  std::string target = SourceDir + BaseName;
  while (EntryKindOf(target) != TEntryKind::None)
    target = NextJoinedName(target);
  return target;
}

bool TJoiner::InPlacePending() const {
  return EntryKindOf(TJoinJournal::PathFor(SourceDir + BaseName)) != TEntryKind::None;
}

void TJoiner::RunJoinInPlace(TRunScope& scope) {
  scope.Start();
  Verified = false;
  Unjoined.clear();
  Rebuilt.clear();
  TRun run(scope);
  const std::string base = SourceDir + BaseName;
  run.Current() = base;
  const TSetLock lock(base);
  const std::string journalPath = TJoinJournal::PathFor(base);
  run.Current() = journalPath;
  std::optional<TJoinJournal> loaded = TJoinJournal::Load(journalPath);
  // Bad parts rebuilt before the check that a join in place begins with; a run taken up
  // checks against its journal, which a rebuilt part would not match.
  if (!loaded && RepairParts && HasSpareParts(base) && !RepairFromSpares(run, base))
    return;
  TJoinJournal journal;
  const bool going = loaded ? ResumeInPlace(run, journalPath, journal = *loaded)
                            : BeginInPlace(run, journalPath, journal);
  if (!going || !AppendInPlace(run, journalPath, journal))
    return;  // ended already, or aborted
  // The whole file under its name; the name moves on when taken since.
  const std::string first = PartFileName(base, 1);
  std::string target = SourceDir + journal.Output;
  for (;;) {
    run.Current() = target;
    CheckNameFits(target);
    if (RenameNoReplace(first, target))
      break;
    if (LastFileError().Kind != TErrorKind::NameTaken)
      RaiseInOutError(LastFileError(), target);
    target = NextJoinedName(target);
    journal.Output = ExtractFileName(target);
    journal.Save(journalPath);  // a run cut short after the rename finds it there
  }
  // Left behind, it would take a later set of this name for this one.
  run.Current() = journalPath;
  if (!DeleteFile(journalPath))
    throw Exception(target + " is joined, but its journal " + journalPath +
                    " cannot be deleted: " + IoErrorMessage(LastFileError()));
  Verified = true;
  std::string note = "each part checked, then joined in place";
  if (!run.SpareNote.empty())
    note = run.SpareNote + "; " + note;
  const std::string next = PartFileName(base, static_cast<std::int32_t>(journal.Parts.size()) + 1);
  if (FileExists(next)) {
    Unjoined = next + " follows the set and was not joined";
    note += "; " + Unjoined;
  }
  OutputFileName = target;
  run.Scope.End(rrDone, note, target);
}

bool TJoiner::BeginInPlace(TRun& run, const std::string& journalPath, TJoinJournal& journal) {
  const std::string base = SourceDir + BaseName;
  // The set as it is now: a join in place deletes parts, so nothing older is trusted.
  run.Analysis = Analyse(base, true);
  const TAnalysis& analysis = *run.Analysis;
  RefuseIncomplete(run);
  if (!analysis.Checksums.Found() || !VerifyChecksums)
    throw Exception(
        "A join in place deletes the parts: it needs the set's checksum file, to "
        "check every part first, and " +
        std::string(VerifyChecksums ? "there is none beside " + run.Current()
                                    : "checking turned on"));
  TProblem problem = ChecksumProblemOf(analysis, {});
  if (!problem.Message.empty() && !problem.NeedsDigests) {
    run.Current() = problem.Path;
    throw Exception(problem.Message);
  }
  run.Verify = true;
  run.Count = analysis.Checksums.LastPart();
  run.Current().clear();  // a thread that cannot start concerns no file
  run.Pool = std::make_unique<TDigestPool>(analysis.Checksums.Kind, ChecksumWorkers);
  for (std::int32_t k = 1; k <= run.Count; ++k)
    run.Pool->Submit(PartFileName(base, k), 0, run.Found(k).Size, run.Found(k).Id);
  // Every part checked before the first is touched.
  if (problem.NeedsDigests && !CheckDigestsTell(run))
    return false;
  if (!CheckDigests(run, run.Count, true)) {
    run.Scope.End(rrAborted, {}, base);
    return false;
  }
  const std::string target = InPlaceOutputName();
  run.Current() = target;
  CheckNameFits(target);
  journal.Output = ExtractFileName(target);
  journal.Kind = analysis.Checksums.Kind;
  for (std::int32_t k = 1; k <= run.Count; ++k) {
    journal.Parts.push_back({run.Found(k).Size, run.Found(k).Id,
                             run.Pool->Result(static_cast<std::size_t>(k - 1)).Digest});
  }
  journal.Appended = 1;
  run.Current() = journalPath;
  journal.Save(journalPath);
  return true;
}

bool TJoiner::ResumeInPlace(TRun& run, const std::string& journalPath, TJoinJournal& journal) {
  const std::string base = SourceDir + BaseName;
  const std::string first = PartFileName(base, 1);
  const TFileId into = journal.Parts.front().Id;
  if (FileIdOf(first) != into) {
    const std::string target = SourceDir + journal.Output;
    run.Current() = target;
    if (FileIdOf(target) != into)
      throw Exception("The join in place recorded in " + journalPath +
                      " cannot be finished: " + first + " is not the file it was joining into");
    // Cut short after the rename: only the journal was left.
    DeleteFile(journalPath);
    Verified = true;
    run.Scope.End(rrDone, "each part checked, then joined in place", target);
    return false;
  }
  // The parts already in the first part's file, on the device, go now, each only when it
  // is still the very file appended.
  for (std::int32_t n = 2; n <= journal.Appended; ++n) {
    const std::string part = PartFileName(base, n);
    run.Current() = part;
    if (FileIdOf(part) == journal.Parts[static_cast<std::size_t>(n - 1)].Id && !DeleteFile(part))
      RaiseInOutError(LastFileError(), part);
  }
  run.Current() = first;
  const std::optional<TFileInfo> info = RegularFileInfo(first);
  if (!info || info->Size < journal.BytesOf(journal.Appended))
    throw Exception("The join in place cannot be finished: " + first + " is shorter than the " +
                    std::to_string(journal.Appended) + " parts it holds");
  return CheckJournalParts(run.Scope, Aborted, journal, base, journal.Appended + 1,
                           ChecksumWorkers);
}

bool TJoiner::AppendInPlace(TRun& run, const std::string& journalPath, TJoinJournal& journal) {
  const std::string base = SourceDir + BaseName;
  const std::string first = PartFileName(base, 1);
  const auto count = static_cast<std::int32_t>(journal.Parts.size());
  Progress.PartCount = count;
  Progress.BytesTotal = journal.BytesOf(count);
  Progress.BytesDone = journal.BytesOf(journal.Appended);
  TUntypedFile output;
  TUntypedFile input;
  for (std::int32_t n = journal.Appended + 1; n <= count; ++n) {
    const TJoinJournal::TPart& found = journal.Parts[static_cast<std::size_t>(n - 1)];
    const std::int64_t start = journal.BytesOf(n - 1);
    run.Name = PartFileName(base, n);
    run.Current() = run.Name;
    Progress.Part = n;
    input.OpenRead(run.Name);
    if (input.Opened().Id != found.Id || input.Opened().Size != found.Size)
      throw Exception("Part " + run.Name + " has changed since the join in place began");
    run.Current() = first;
    // Whatever a run cut short had appended of this part goes first.
    output.OpenAppend(first, start);
    if (output.Opened().Id != journal.Parts.front().Id)
      throw Exception(first + " is not the file the join in place was joining into");
    std::int64_t copied = 0;
    int r = 0;
    int w = 0;
    for (;;) {
      if (OnProgress)
        OnProgress(run.Name);
      r = output.BlockCopy(input, kBlockSize, found.Size - copied, w);
      copied += r;
      Progress.BytesDone += w;
      ProcessMessages();
      if (w != r || Aborted || r < kBlockSize)
        break;
    }
    input.Close();
    if (w != r || Aborted) {
      // Back to the parts it holds: a set that is whole again as far as it went.
      output.Close();
      output.OpenAppend(first, start);
      output.Close();
      if (Aborted) {
        run.Scope.End(rrAborted, {}, first);
      } else {
        run.Scope.End(rrDiskFull, "Destination drive full, write protected or not ready: " + first,
                      first);
      }
      return false;
    }
    if (copied != found.Size)
      throw Exception("Part " + run.Name + " changed while it was being joined");
    output.CloseSynced();
    // On the device before the part goes: a run cut short from here on finds it appended.
    journal.Appended = n;
    run.Current() = journalPath;
    journal.Save(journalPath);
    run.Current() = run.Name;
    if (!DeleteFile(run.Name))
      RaiseInOutError(LastFileError(), run.Name);
  }
  return true;
}

}  // namespace fendro
