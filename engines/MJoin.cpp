#include "MJoin.h"

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "DigestPool.h"
#include "Exceptions.h"
#include "Files.h"
#include "Gui.h"
#include "MJoinRun.h"
#include "MUtil.h"
#include "Path.h"
#include "SplitSetOutput.h"
#include "SplitSetSpares.h"

namespace fendro {

TJoiner::TJoiner() {
  SetOutputDir("");
}

TJoiner::~TJoiner() {
  OnProgress = nullptr;
}

void TJoiner::SetSplitFileName(const std::string& path) {
  ClearError();
  SplitFileName = path;
  SourceDir = IncludeBackslash(ExtractFilePath(path));
  if (OutputDir.empty())
    OutputDir = SourceDir;
  analysisError_.clear();
  if (!IsFirstPartName(path)) {
    FailAnalysis("Invalid split file name: " + path);
    return;
  }
  const std::string name = ExtractFileName(path);
  if (name.size() == 4) {
    // Nothing before ".001": there is no name to write the joined file under.
    FailAnalysis("Invalid split file name (no name before .001): " + path);
    return;
  }
  BaseName = BaseOfFirstPart(name);
  MakeOutputFileName();
  CountParts();
  // The analysis' own figure for the part it found; the name's otherwise (a directory).
  FirstPartSize =
      analysis_->Walk.Count > 0 ? analysis_->Walk.Parts.front().Size : FileSizeByName(path);
  // A set with a gap fails here, before a join is started, unless its spare parts can fill
  // it: the join's check then tells how many are bad.
  SpareNote.clear();
  HasSpares = analysis_->Spares;
  const std::string gap = GapMessage(analysis_->Base, analysis_->Walk);
  if (!gap.empty() && RepairParts && HasSpares) {
    SpareNote = ExtractFileName(PartFileName(analysis_->Base, analysis_->Walk.Count + 1)) +
                " is missing; it will be rebuilt from the spare parts";
    return;
  }
  FailAnalysis(gap);
}

void TJoiner::FailAnalysis(const std::string& message) {
  SetError(message);
  analysisError_ = ErrorMessage;
}

std::string NextJoinedName(const std::string& name) {
  static constexpr std::string_view kJoined = ".joined";
  const std::string::size_type at = name.rfind(kJoined);
  if (at != std::string::npos) {
    const std::string_view tail = std::string_view(name).substr(at + kJoined.size());
    if (tail.empty())
      return name + ".2";
    if (tail.size() > 1 && tail.size() <= 10 && tail[0] == '.' &&
        tail.find_first_not_of("0123456789", 1) == std::string_view::npos) {
      return name.substr(0, at + kJoined.size()) + "." +
             std::to_string(std::stoll(std::string(tail.substr(1))) + 1);
    }
  }
  return name + ".joined";
}

void TJoiner::MakeOutputFileName() {
  OutputFileName = OutputDir + BaseName;
  while (EntryKindOf(OutputFileName) != TEntryKind::None)
    OutputFileName = NextJoinedName(OutputFileName);
}

std::shared_ptr<const TJoiner::TAnalysis> TJoiner::Analyse(const std::string& base,
                                                           bool readChecksums) {
  auto analysis = std::make_shared<TAnalysis>();
  analysis->Base = base;
  // One read of the directory: the parts, their sizes and identities, the checksum file.
  const TSetScan scan(base, TSetScan::TDetail::Files);
  analysis->Walk = WalkParts(scan);
  analysis->Spares = HasSpareParts(scan);
  analysis->ChecksumsRead = readChecksums;
  if (readChecksums)
    analysis->Checksums = ReadSetChecksums(scan);
  else
    analysis->Checksums.Path = scan.ChecksumFile();
  return analysis;
}

std::int64_t TJoiner::CountParts() {
  TotalSize = 0;
  analysis_ = Analyse(SourceDir + BaseName, VerifyChecksums);
  TotalSize = analysis_->Walk.TotalSize;
  PartCount = analysis_->Walk.Count;
  Checksums = analysis_->Checksums;
  return TotalSize;
}

void TJoiner::SetOutputDir(const std::string& directory) {
  OutputDir = IncludeBackslash(directory);
  MakeOutputFileName();
}

void TJoiner::Join() {
  TRunScope run(Outcome, Aborted, Progress, TFailures::Recorded, "joining", this);
  run.Current = SplitFileName;
  run.Do([&] {
    if (InPlace && !IsBlank(SplitFileName)) {
      // Its first part may have its final name already: the journal tells.
      RunJoinInPlace(run);
    } else if (IsBlank(SplitFileName)) {
      run.End(rrFailed, "Splitfilename not assigned", SplitFileName);
    } else if (!FileExists(SplitFileName) &&
               !(RepairParts && HasSpareParts(SourceDir + BaseName))) {
      run.End(rrFailed, "splitfilename does not exist: " + SplitFileName, SplitFileName);
    } else {
      RunJoinFiles(run, SourceDir + BaseName, OutputFileName);
    }
  });
}

void TJoiner::RefuseIncomplete(TRun& run) {
  const TPartWalk& walk = run.Analysis->Walk;
  run.Current() = PartFileName(run.Base(), 1);
  if (walk.HasGap()) {
    run.Current() = PartFileName(run.Base(), walk.Count + 1);
    throw Exception(GapMessage(run.Base(), walk));
  }
  if (walk.Count == 0)
    RaiseInOutError(kErrorNotFound, run.Current());
}

bool TJoiner::RepairFromSpares(TRun& run, const std::string& base) {
  run.Current() = base + ".par2";
  TSpareCheck found;
  if (!CheckSpareParts(base, {}, TSpareAction::Repair, ChecksumWorkers, Aborted, Progress, found))
    return false;
  Rebuilt = found.Rebuilt;
  if (!found.Error.empty())
    run.SpareNote = "spare parts not used: " + found.Error;
  if (!Rebuilt.empty()) {
    std::string names;
    for (const std::string& part : Rebuilt)
      names += (names.empty() ? "" : ", ") + ExtractFileName(part);
    run.SpareNote = "rebuilt " + names + " from the spare parts";
  }
  Progress = {};
  return true;
}

void TJoiner::JoinFiles(std::string sourceBase, std::string destination) {
  TRunScope run(Outcome, Aborted, Progress, TFailures::Recorded, "joining", this);
  run.Do([&] { RunJoinFiles(run, sourceBase, destination); });
}

void TJoiner::RunJoinFiles(TRunScope& scope, const std::string& sourceBase,
                           const std::string& destination) {
  scope.Start();
  Verified = false;
  Unjoined.clear();
  Rebuilt.clear();
  TRun run(scope);
  run.Analysis = analysis_;
  // Bad parts rebuilt first, under the lock the join then keeps.
  std::optional<TSetLock> lock;
  const bool asAnalysed =
      !SparesLookedForAtStart && run.Analysis && run.Analysis->Base == sourceBase;
  if (RepairParts && (asAnalysed ? run.Analysis->Spares : HasSpareParts(sourceBase))) {
    // The output's name is checked before a part is rewritten, as before anything else.
    run.Current() = destination;
    CheckNameFits(destination);
    run.Current() = sourceBase;
    lock.emplace(sourceBase);
    if (!RepairFromSpares(run, sourceBase))
      return;
    if (!Rebuilt.empty()) {
      run.Analysis = Analyse(sourceBase, VerifyChecksums);
      analysis_ = run.Analysis;
    }
  }
  // An analysis of another set, or one that found nothing to join, is made again; so is one
  // that left the checksum file unread when the join is to check the parts against it.
  if (!run.Analysis || run.Analysis->Base != sourceBase || run.Analysis->Walk.Count == 0 ||
      (VerifyChecksums && !run.Analysis->ChecksumsRead))
    run.Analysis = Analyse(sourceBase, VerifyChecksums);
  const TAnalysis& analysis = *run.Analysis;
  RefuseIncomplete(run);
  run.Count = analysis.Walk.Count;
  TProblem problem;
  if (VerifyChecksums && analysis.Checksums.Found()) {
    problem = ChecksumProblemOf(analysis, {});
    if (!problem.Message.empty() && !problem.NeedsDigests) {
      run.Current() = problem.Path;
      throw Exception(problem.Message);
    }
    run.Verify = true;
    run.Count = analysis.Checksums.LastPart();
  }
  run.Current() = sourceBase;
  if (!lock)
    lock.emplace(sourceBase);
  run.Current() = destination;
  if (!ToStandardOutput)
    CheckNameFits(destination);
  Progress.PartCount = run.Count;
  Progress.BytesTotal = 0;
  for (std::int32_t n = 1; n <= run.Count; ++n)
    Progress.BytesTotal += run.Found(n).Size;
  run.Directory = std::make_shared<const TDirectoryHandle>(ExtractFilePath(sourceBase));
  if (run.Verify) {
    // The parts are hashed ahead of and beside the copy, each by the next free worker,
    // each the very file of the size the analysis found.
    run.Current().clear();  // a thread that cannot start concerns no file
    run.Pool = std::make_unique<TDigestPool>(analysis.Checksums.Kind, ChecksumWorkers);
    run.Pool->OpenWithin(run.Directory);
    std::vector<TDigestPool::TRange> ranges;
    ranges.reserve(static_cast<std::size_t>(run.Count));
    for (std::int32_t k = 1; k <= run.Count; ++k)
      ranges.push_back({PartFileName(sourceBase, k), 0, run.Found(k).Size, run.Found(k).Id});
    run.Pool->SubmitAll(std::move(ranges));
    // The sizes tie: what the digests say of each part decides which size is right.
    if (problem.NeedsDigests && !CheckDigestsTell(run))
      return;
  }
  run.Current() = PartFileName(sourceBase, 1);
  RunJoin(run, ToStandardOutput ? "standard output" : destination);
}

bool TJoiner::NextPart(TRun& run, TUntypedFile& input) {
  // What went to standard output cannot be taken back: the part is checked first.
  if (run.Stream && run.Pool && !CheckDigests(run, run.Part, true))
    return false;
  OpenPart(run, input);
  return true;
}

void TJoiner::EndJoined(TRun& run, const std::string& written) {
  std::string note =
      Verified ? "each part checked against " + ExtractFileName(run.Analysis->Checksums.Path)
      : run.Analysis->Checksums.Found() ? "parts not checked"
                                        : "no checksum file: parts not checked";
  if (!run.SpareNote.empty())
    note = run.SpareNote + "; " + note;
  // Added since the analysis, or not listed: never joined unchecked, and never in silence.
  const std::string next = PartFileName(run.Base(), run.Count + 1);
  if (FileExists(next)) {
    Unjoined = next + " follows the set and was not joined";
    note += "; " + Unjoined;
  }
  run.Scope.End(rrDone, note, written);
}

void TJoiner::OpenPart(TRun& run, TUntypedFile& input) {
  run.Name = PartFileName(run.Base(), run.Part);
  run.Current() = run.Name;
  Progress.Part = run.Part;
  input.OpenRead(*run.Directory, ExtractFileName(run.Name));
  const TFileInfo& found = run.Found(run.Part);
  if (input.Opened().Id != found.Id)
    throw Exception(ChangedSinceAnalysed(run.Name, "it is another file"));
  if (input.Opened().Size != found.Size) {
    throw Exception(
        ChangedSinceAnalysed(run.Name, SizeAgainst(static_cast<std::uint64_t>(input.Opened().Size),
                                                   static_cast<std::uint64_t>(found.Size))));
  }
}

void TJoiner::RunJoin(TRun& run, const std::string& destination) {
  run.Part = 1;
  run.Stream = ToStandardOutput;
  TUntypedFile input;
  if (!NextPart(run, input)) {
    run.Scope.End(rrAborted, {}, destination);
    return;
  }
  run.Current() = destination;
  // A file under a temporary name, or standard output, which takes every byte as it comes.
  std::optional<TTemporaryOutput> temporary;
  TUntypedFile standardOutput;
  if (run.Stream) {
    standardOutput.OpenStandardOutput();
    // Redirected into one of the parts, the join would write over what it reads.
    for (std::int32_t n = 1; n <= run.Count; ++n) {
      if (standardOutput.Opened().Id == run.Found(n).Id)
        throw Exception("Standard output is " + PartFileName(run.Base(), n) +
                        ", a part of the set being joined");
    }
  } else {
    temporary.emplace(destination);
  }
  TUntypedFile& output = run.Stream ? standardOutput : temporary->File();
  std::int64_t partBytes = 0;  // of the current part
  int r = 0;
  int w = 0;
  try {
    run.Current() = run.Name;
    for (;;) {
      if (OnProgress)
        OnProgress(run.Name);
      const std::int64_t expected = run.Found(run.Part).Size;
      // Copying ahead stops at the size the analysis found: bytes added since are not ours.
      r = output.BlockCopy(input, kBlockSize, std::max<std::int64_t>(expected - partBytes, 0), w);
      partBytes += r;
      Progress.BytesDone += w;
      ProcessMessages();
      if (w != r || Aborted)
        break;
      if (partBytes > expected || (r < kBlockSize && partBytes < expected))
        throw Exception("Part " + run.Name + " changed while it was being joined");
      if (r == kBlockSize)
        continue;
      input.Close();
      if (run.Pool)
        CheckDigests(run, run.Part, false);
      if (run.Part == run.Count) {
        if (run.Pool && !CheckDigests(run, run.Count, true))
          break;
        Verified = run.Pool != nullptr;
        run.Current() = destination;
        if (run.Stream) {
          output.Close();
          EndJoined(run, {});
          return;
        }
        temporary->Finish();
        EndJoined(run, Publish(*temporary, destination));
        return;
      }
      ++run.Part;
      partBytes = 0;
      if (!NextPart(run, input))
        break;
    }
  } catch (const EInOutError& e) {
    if (!temporary)
      throw;
    temporary->Raise(e);
  }
  // The part in hand, if any, is closed with input: its close can fail nothing that matters.
  run.Current() = destination;
  if (Aborted) {
    run.Scope.End(rrAborted, {}, destination);
    return;
  }
  run.Scope.End(rrDiskFull, "Destination drive full, write protected or not ready: " + destination,
                destination);
}

std::string TJoiner::ReplacedOutputNotice() const {
  if (OutputFileName.empty() || !IsOwnOutput(OutputFileName))
    return {};
  return "replaces " + ExtractFileName(OutputFileName) + " from the last join";
}

bool TJoiner::IsOwnOutput(const std::string& path) const {
  return ownOutput_ && FileVersionOf(path) == ownOutput_;
}

std::string TJoiner::Publish(TTemporaryOutput& output, const std::string& destination) {
  // Never over an existing entry, save this joiner's own earlier output of that name; a
  // name taken since the analysis moves on to the next free one.
  for (std::string target = destination;; target = NextJoinedName(target)) {
    CheckNameFits(target);
    const bool replace = IsOwnOutput(target);
    if (output.Publish(target, replace)) {
      ownOutput_ = FileVersionOf(target);
      if (destination == OutputFileName)
        OutputFileName = target;
      return target;
    }
  }
}

}  // namespace fendro
