#include "MJoin.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <new>
#include <string_view>

#include "DigestPool.h"
#include "Exceptions.h"
#include "Files.h"
#include "Gui.h"
#include "MUtil.h"
#include "Path.h"

namespace fendro {

// What an analysis found. A run holds it whole, so that a new analysis meanwhile (the
// owner's SetSplitFileName) changes nothing the run reads or checks.
struct TJoiner::TAnalysis {
  std::string Base;  // SourceDir + BaseName
  TPartWalk Walk;    // the consecutive parts: sizes, identities; the gap
  TSetChecksums Checksums;
};

// A run's own state.
struct TJoiner::TRun {
  std::shared_ptr<const TAnalysis> Analysis;
  bool Verify = false;     // with a usable checksum file
  std::int32_t Count = 0;  // the parts joined: N
  std::int32_t Part = 0;   // the part being read
  std::string Name;        // its path
  std::string Current;     // the file an exception concerns
  std::unique_ptr<TDigestPool> Pool;
  std::int32_t Checked = 0;  // parts whose digest has been compared
  const std::string& Base() const { return Analysis->Base; }
  const TFileInfo& Found(std::int32_t n) const {
    return Analysis->Walk.Parts[static_cast<std::size_t>(n - 1)];
  }
};

TJoiner::TJoiner() {
  SetOutputDir("");
}

TJoiner::~TJoiner() {
  OnProgress = nullptr;
}

void TJoiner::SetSplitFileName(const std::string& path) {
  ClearError();
  SplitFileName = path;
  const std::string lastFour = path.size() < 4 ? path : path.substr(path.size() - 4);
  SourceDir = IncludeBackslash(ExtractFilePath(path));
  if (OutputDir.empty())
    OutputDir = SourceDir;
  analysisError_.clear();
  if (lastFour != ".001") {
    FailAnalysis("Invalid split file name: " + path);
    return;
  }
  const std::string name = ExtractFileName(path);
  if (name.size() == 4) {
    // Nothing before ".001": there is no name to write the joined file under.
    FailAnalysis("Invalid split file name (no name before .001): " + path);
    return;
  }
  BaseName = name.substr(0, name.size() - 4);
  MakeOutputFileName();
  CountParts();
  FirstPartSize = FileSizeByName(path);
  // A set with a gap fails here, before a join is started.
  FailAnalysis(GapMessage(analysis_->Base, analysis_->Walk));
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

std::shared_ptr<const TJoiner::TAnalysis> TJoiner::Analyse(const std::string& base) {
  auto analysis = std::make_shared<TAnalysis>();
  analysis->Base = base;
  analysis->Walk = WalkParts(base);
  analysis->Checksums = ReadSetChecksums(base);
  return analysis;
}

std::int64_t TJoiner::CountParts() {
  TotalSize = 0;
  analysis_ = Analyse(SourceDir + BaseName);
  TotalSize = analysis_->Walk.TotalSize;
  PartCount = analysis_->Walk.Count;
  Checksums = analysis_->Checksums;
  return TotalSize;
}

void TJoiner::SetOutputDir(const std::string& directory) {
  OutputDir = directory;
  if (!OutputDir.empty() && OutputDir.back() != kPathDelim)
    OutputDir += kPathDelim;
  MakeOutputFileName();
}

void TJoiner::Join() {
  ClearError();
  Outcome = TOutcome{};
  try {
    if (IsBlank(SplitFileName)) {
      Fail("Splitfilename not assigned", SplitFileName);
    } else if (!FileExists(SplitFileName)) {
      Fail("splitfilename does not exist: " + SplitFileName, SplitFileName);
    } else {
      JoinFiles(SourceDir + BaseName, OutputFileName);
    }
  } catch (const Exception& e) {
    SetError(e.Message());
    if (Outcome.Result == rrNone)
      Outcome = FailedOutcome(e, SplitFileName);
  }
}

void TJoiner::Fail(const std::string& message, const std::string& path) {
  SetError(message);
  Outcome = EndedOutcome(rrFailed, message, path);
}

namespace {

// The unfinished output: deleted unless it was renamed to its final name.
struct TTemporaryOutput {
  std::string Path;
  ~TTemporaryOutput() {
    if (!Path.empty())
      DeleteFile(Path);
  }
};

std::string Changed(const std::string& part, const std::string& how) {
  return "Part " + part + " has changed since the set was analysed: " + how;
}

}  // namespace

void TJoiner::JoinFiles(std::string sourceBase, std::string destination) {
  Aborted = false;
  ClearError();
  Outcome = TOutcome{};
  Progress = TProgressInfo{};
  Verified = false;
  TRun run;
  run.Analysis = analysis_;
  // An analysis of another set, or one that found nothing to join, is made again.
  if (!run.Analysis || run.Analysis->Base != sourceBase || run.Analysis->Walk.Count == 0)
    run.Analysis = Analyse(sourceBase);
  const TAnalysis& analysis = *run.Analysis;
  run.Current = PartFileName(sourceBase, 1);
  try {
    // A gap fails the join before anything is written.
    if (analysis.Walk.HasGap()) {
      run.Current = PartFileName(sourceBase, analysis.Walk.Count + 1);
      throw Exception(GapMessage(sourceBase, analysis.Walk));
    }
    if (analysis.Walk.Count == 0)
      RaiseInOutError(kErrorNotFound, run.Current);
    run.Count = analysis.Walk.Count;
    TProblem problem;
    if (VerifyChecksums && analysis.Checksums.Found()) {
      problem = ChecksumProblemOf(analysis, {});
      if (!problem.Message.empty() && !problem.NeedsDigests) {
        run.Current = problem.Path;
        throw Exception(problem.Message);
      }
      run.Verify = true;
      run.Count = analysis.Checksums.LastPart();
    }
    run.Current = sourceBase;
    const TSetLock lock(sourceBase);
    run.Current = destination;
    CheckNameFits(destination);
    Progress.PartCount = run.Count;
    Progress.BytesTotal = 0;
    for (std::int32_t n = 1; n <= run.Count; ++n)
      Progress.BytesTotal += run.Found(n).Size;
    if (run.Verify) {
      // The parts are hashed ahead of and beside the copy, each by the next free worker,
      // each the very file of the size the analysis found.
      run.Current.clear();  // a thread that cannot start concerns no file
      run.Pool = std::make_unique<TDigestPool>(analysis.Checksums.Kind, ChecksumWorkers);
      for (std::int32_t k = 1; k <= run.Count; ++k)
        run.Pool->Submit(PartFileName(sourceBase, k), 0, run.Found(k).Size, run.Found(k).Id);
      if (problem.NeedsDigests) {
        // The sizes tie: what the digests say of each part decides which size is right.
        if (!CheckDigestsTell(run))
          return;
      }
    }
    RunJoin(run, destination);
  } catch (const Exception& e) {
    Outcome = FailedOutcome(e, run.Current);
    throw;
  } catch (const std::bad_alloc&) {
    const EOutOfMemory e("Out of memory while joining " +
                         (run.Current.empty() ? PartFileName(sourceBase, 1) : run.Current));
    Outcome = FailedOutcome(e, run.Current);
    throw e;
  }
}

void TJoiner::OpenPart(TRun& run, TUntypedFile& input) {
  run.Name = PartFileName(run.Base(), run.Part);
  run.Current = run.Name;
  Progress.Part = run.Part;
  input.OpenRead(run.Name);
  const TFileInfo& found = run.Found(run.Part);
  if (input.Opened().Id != found.Id)
    throw Exception(Changed(run.Name, "it is another file"));
  if (input.Opened().Size != found.Size) {
    throw Exception(Changed(run.Name, std::to_string(input.Opened().Size) + " bytes, " +
                                          std::to_string(found.Size) + " expected"));
  }
}

void TJoiner::RunJoin(TRun& run, const std::string& destination) {
  run.Part = 1;
  TUntypedFile input;
  OpenPart(run, input);
  // Declared before the file so that the file is closed before it is deleted.
  TTemporaryOutput temporary;
  TUntypedFile output;
  std::int64_t partBytes = 0;  // of the current part
  int r = 0;
  int w = 0;
  try {
    run.Current = destination;
    output.CreateTemporary(destination);
    temporary.Path = output.Path();
    run.Current = run.Name;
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
        run.Current = destination;
        output.CloseSynced();
        const std::string final = Publish(temporary.Path, destination);
        temporary.Path.clear();
        std::string note =
            Verified ? "each part checked against " + ExtractFileName(run.Analysis->Checksums.Path)
            : run.Analysis->Checksums.Found() ? "parts not checked"
                                              : "no checksum file: parts not checked";
        // Added since the analysis, or not listed: never joined unchecked, and never
        // in silence.
        const std::string next = PartFileName(run.Base(), run.Count + 1);
        if (FileExists(next))
          note += "; " + next + " follows the set and was not joined";
        Outcome = EndedOutcome(rrDone, note, final);
        return;
      }
      ++run.Part;
      partBytes = 0;
      OpenPart(run, input);
    }
  } catch (const EInOutError& e) {
    // The user knows the file by the name it was to have, not by its temporary one.
    if (e.Path == output.Path())
      RaiseInOutError(e.ErrorCode, destination);
    throw;
  }
  input.Close();
  run.Current = destination;
  // The output is discarded; whatever it held unwritten does not matter.
  try {
    output.Close();
  } catch (const Exception&) {
  }
  if (Aborted) {
    Outcome = EndedOutcome(rrAborted, {}, destination);
    return;
  }
  SetError("Destination drive full, write protected or not ready: " + destination);
  Outcome = EndedOutcome(rrDiskFull, ErrorMessage, destination);
}

std::string TJoiner::ChecksumProblem() const {
  if (!analysis_)
    return {};
  return ChecksumProblemOf(*analysis_, {}).Message;
}

std::string TJoiner::Refusal() const {
  if (!analysisError_.empty())
    return analysisError_;
  if (!analysis_ || !VerifyChecksums)
    return {};
  const TProblem problem = ChecksumProblemOf(*analysis_, {});
  return problem.NeedsDigests ? std::string() : problem.Message;
}

std::string TJoiner::ReplacedOutputNotice() const {
  if (OutputFileName.empty() || !IsOwnOutput(OutputFileName))
    return {};
  return "replaces " + ExtractFileName(OutputFileName) + " from the last join";
}

bool TJoiner::IsOwnOutput(const std::string& path) const {
  return ownOutput_ && EntryKindOf(path) == TEntryKind::File && FileIdOf(path) == ownOutput_;
}

TJoiner::TProblem TJoiner::ChecksumProblemOf(
    const TAnalysis& analysis, const std::function<bool(std::int32_t)>& digestMatches) {
  const TSetChecksums& sums = analysis.Checksums;
  TProblem problem;
  if (!sums.Found())
    return problem;
  problem.Path = sums.Path;
  if (!sums.Usable()) {
    problem.Message = sums.Error;
    return problem;
  }
  const std::string listFile = ExtractFileName(sums.Path);
  const std::int32_t count = analysis.Walk.Count;
  const std::int32_t last = std::max(count, sums.LastPart());
  // Names first: a part that is missing or foreign says more than the sizes it upsets.
  for (std::int32_t n = 1; n <= last; ++n) {
    const std::string part = PartFileName(analysis.Base, n);
    problem.Path = part;
    if (n > count) {
      problem.Message = "Part " + part + " is missing (listed in " + listFile + ")";
      return problem;
    }
    if (!sums.Lists(n)) {
      problem.Message = "Part " + part + " is not listed in " + listFile;
      return problem;
    }
  }
  std::map<std::int32_t, std::int64_t> sizes;
  for (std::int32_t n = 1; n <= count; ++n)
    sizes[n] = analysis.Walk.Parts[static_cast<std::size_t>(n - 1)].Size;
  const TSizeRuling ruling = RuleOnSizes(sizes, count, digestMatches);
  if (ruling.Wrong.empty()) {
    problem.Path.clear();
    return problem;
  }
  problem.NeedsDigests = ruling.Undecided() && !digestMatches;
  const std::int32_t first = ruling.Wrong.front();
  problem.Path = PartFileName(analysis.Base, first);
  if (!ruling.Undecided()) {
    problem.Message = "Part " + problem.Path +
                      " has the wrong size: " + SizeDetail(first, sizes[first], count, ruling);
    return problem;
  }
  // No digest tells which size is right: every part that disagrees is named.
  std::string named;
  for (std::size_t i = 0; i < ruling.Wrong.size(); ++i) {
    const std::int32_t n = ruling.Wrong[i];
    if (i == 5) {
      named += " and " + std::to_string(ruling.Wrong.size() - i) + " more";
      break;
    }
    named += std::string(i == 0                         ? ""
                         : i + 1 == ruling.Wrong.size() ? " and "
                                                        : ", ") +
             PartFileName(analysis.Base, n) + " (" + std::to_string(sizes[n]) + " bytes)";
  }
  problem.Message = "The sizes of " + named + " disagree, and no digest tells which is right";
  return problem;
}

bool TJoiner::CheckDigestsTell(TRun& run) {
  // Every part's digest is due before the copy starts; a part's comes in as its worker ends.
  while (!run.Pool->WaitAllFor(std::chrono::milliseconds(5))) {
    ProcessMessagesWaiting();
    if (Aborted) {
      Outcome = EndedOutcome(rrAborted, {}, run.Base());
      return false;
    }
  }
  const TAnalysis& analysis = *run.Analysis;
  const TProblem problem = ChecksumProblemOf(analysis, [&](std::int32_t n) {
    const TDigestResult result = run.Pool->Result(static_cast<std::size_t>(n - 1));
    return result.Ok && analysis.Checksums.Matches(n, result.Digest);
  });
  if (!problem.Message.empty()) {
    run.Current = problem.Path;
    throw Exception(problem.Message);
  }
  return true;
}

bool TJoiner::CheckDigests(TRun& run, std::int32_t last, bool wait) {
  const TSetChecksums& sums = run.Analysis->Checksums;
  for (; run.Checked < last; ++run.Checked) {
    const auto index = static_cast<std::size_t>(run.Checked);
    while (!run.Pool->Finished(index)) {
      if (!wait)
        return true;
      ProcessMessagesWaiting();
      if (Aborted)
        return false;
      run.Pool->WaitFor(index, std::chrono::milliseconds(5));
    }
    const TDigestResult result = run.Pool->Result(index);
    const std::int32_t n = run.Checked + 1;
    const std::string part = PartFileName(run.Base(), n);
    if (result.Ok && sums.Matches(n, result.Digest))
      continue;
    run.Current = part;
    if (result.Replaced)
      throw Exception(Changed(part, "it is another file"));
    throw Exception(result.Ok ? "Part " + part + " is damaged: its " +
                                    std::string(DigestName(sums.Kind)) + " digest differs from " +
                                    ExtractFileName(sums.Path)
                              : "Cannot read " + part + ": " + result.Error);
  }
  return true;
}

std::string TJoiner::Publish(const std::string& temporary, const std::string& destination) {
  // Never over an existing entry, save this joiner's own earlier output of that name; a
  // name taken since the analysis moves on to the next free one.
  for (std::string target = destination;; target = NextJoinedName(target)) {
    CheckNameFits(target);
    const bool replace = IsOwnOutput(target);
    if (replace ? RenameReplacing(temporary, target) : RenameNoReplace(temporary, target)) {
      ownOutput_ = FileIdOf(target);
      if (destination == OutputFileName)
        OutputFileName = target;
      return target;
    }
    if (errno != EEXIST)
      RaiseInOutError(errno, target);
  }
}

}  // namespace fendro
