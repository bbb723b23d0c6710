#include "MJoin.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <string_view>

#include "DigestPool.h"
#include "Exceptions.h"
#include "Files.h"
#include "Gui.h"
#include "MUtil.h"
#include "Path.h"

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
  const std::string lastFour = path.size() < 4 ? path : path.substr(path.size() - 4);
  SourceDir = IncludeBackslash(ExtractFilePath(path));
  if (OutputDir.empty())
    OutputDir = SourceDir;
  if (lastFour != ".001") {
    SetError("Invalid split file name: " + path);
    return;
  }
  const std::string name = ExtractFileName(path);
  BaseName = name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
  MakeOutputFileName();
  CountParts();
  FirstPartSize = FileSizeByName(path);
  Checksums = ReadSetChecksums(SourceDir + BaseName);
  SetError(gap_);  // a set with a gap fails here, before a join is started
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
  while (FileExists(OutputFileName))
    OutputFileName = NextJoinedName(OutputFileName);
}

std::int64_t TJoiner::CountParts() {
  TotalSize = 0;
  const TPartWalk walk = WalkParts(SourceDir + BaseName);
  TotalSize = walk.TotalSize;
  PartCount = walk.Count;
  gap_ = GapMessage(SourceDir + BaseName, walk);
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
// How far the file layer may copy ahead of the blocks: the whole destination is one file.
constexpr std::int64_t kCopyAhead = std::numeric_limits<std::int64_t>::max();
}  // namespace

void TJoiner::JoinFiles(std::string sourceBase, std::string destination) {
  Outcome = TOutcome{};
  Progress = TProgressInfo{};
  std::string current = PartFileName(sourceBase, 1);
  try {
    // The set as it is now: a gap fails the join before anything is written.
    const TPartWalk walk = WalkParts(sourceBase);
    if (walk.HasGap()) {
      current = PartFileName(sourceBase, walk.Count + 1);
      throw Exception(GapMessage(sourceBase, walk));
    }
    Progress.BytesTotal = walk.TotalSize;
    Progress.PartCount = walk.Count;
    Verified = false;
    if (VerifyChecksums && Checksums.Found()) {
      const std::string problem = ChecksumProblemOf(sourceBase, walk.Count, current);
      if (!problem.empty())
        throw Exception(problem);
    }
    RunJoin(sourceBase, destination, current);
  } catch (const Exception& e) {
    Outcome = FailedOutcome(e, current);
    throw;
  }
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
}  // namespace

void TJoiner::RunJoin(const std::string& sourceBase, const std::string& destination,
                      std::string& current) {
  Aborted = false;
  ClearError();
  std::int32_t n = 1;
  std::string name = PartFileName(sourceBase, n);
  Progress.Part = n;
  TUntypedFile input;
  input.OpenRead(name);
  current = destination;
  CheckOutputPath(destination);
  // The parts are hashed ahead of and beside the copy, each by the next free worker.
  std::unique_ptr<TDigestPool> pool;
  checked_ = 0;
  joinBase_ = sourceBase;
  if (VerifyChecksums && Checksums.Usable()) {
    pool = std::make_unique<TDigestPool>(Checksums.Kind, ChecksumWorkers);
    for (std::int32_t k = 1; k <= Progress.PartCount; ++k)
      pool->Submit(PartFileName(sourceBase, k), 0, -1);
  }
  // Declared before the file so that the file is closed before it is deleted.
  TTemporaryOutput temporary;
  TUntypedFile output;
  int r = 0;
  int w = 0;
  try {
    output.CreateTemporary(destination);
    temporary.Path = output.Path();
    current = name;
    for (;;) {
      if (OnProgress)
        OnProgress(name);
      r = output.BlockCopy(input, kBlockSize, kCopyAhead, w);
      Progress.BytesDone += w;
      ProcessMessages();
      if (w != r || Aborted)
        break;
      if (r == kBlockSize)
        continue;
      input.Close();
      if (pool)
        CheckDigests(*pool, n, false, current);
      ++n;
      name = PartFileName(sourceBase, n);
      if (!FileExists(name)) {
        // A part seen at the start and gone now: the set broke during the join.
        if (n <= Progress.PartCount)
          RaiseInOutError(ENOENT, name);
        if (pool && !CheckDigests(*pool, Progress.PartCount, true, current))
          break;
        Verified = pool != nullptr;
        current = destination;
        output.CloseSynced();
        const std::string final = Publish(temporary.Path, destination);
        temporary.Path.clear();
        Outcome = EndedOutcome(rrDone, {}, final);
        return;
      }
      current = name;
      Progress.Part = n;
      input.OpenRead(name);
    }
  } catch (const EInOutError& e) {
    // The user knows the file by the name it was to have, not by its temporary one.
    if (e.Path == output.Path())
      RaiseInOutError(e.ErrorCode, destination);
    throw;
  }
  input.Close();
  current = destination;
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
  std::string path;
  return ChecksumProblemOf(SourceDir + BaseName, PartCount, path);
}

std::string TJoiner::ChecksumProblemOf(const std::string& base, std::int32_t count,
                                       std::string& path) const {
  if (!Checksums.Found())
    return {};
  path = Checksums.Path;
  if (!Checksums.Usable())
    return Checksums.Error;
  const std::string listFile = ExtractFileName(Checksums.Path);
  const std::int32_t last = std::max(count, Checksums.LastPart());
  // The part size is the one most parts before the last agree on, so that one short part
  // is named rather than all the others.
  std::map<std::int64_t, std::int32_t> votes;
  for (std::int32_t n = 1; n < count; ++n)
    ++votes[FileSizeByName(PartFileName(base, n))];
  std::int64_t partSize = -1;
  std::int32_t most = 0;
  for (const auto& [size, agreeing] : votes) {
    if (agreeing > most) {
      most = agreeing;
      partSize = size;
    }
  }
  // Names first: a part that is missing or foreign says more than the sizes it upsets.
  for (std::int32_t n = 1; n <= last; ++n) {
    const std::string part = PartFileName(base, n);
    path = part;
    if (n > count)
      return "Part " + part + " is missing (listed in " + listFile + ")";
    if (Checksums.Digests.count(n) == 0)
      return "Part " + part + " is not listed in " + listFile;
  }
  for (std::int32_t n = 1; n <= count; ++n) {
    const std::string part = PartFileName(base, n);
    path = part;
    const std::int64_t size = FileSizeByName(part);
    const bool plausible =
        partSize < 0 || (n < count ? size == partSize : size > 0 && size <= partSize);
    if (!plausible) {
      return "Part " + part + " has the wrong size: " + std::to_string(size) + " bytes, " +
             (n < count ? "" : "at most ") + std::to_string(partSize) + " expected";
    }
  }
  return {};
}

bool TJoiner::CheckDigests(TDigestPool& pool, std::int32_t last, bool wait, std::string& current) {
  for (; checked_ < last; ++checked_) {
    const auto index = static_cast<std::size_t>(checked_);
    while (!pool.Finished(index)) {
      if (!wait)
        return true;
      ProcessMessagesWaiting();
      if (Aborted)
        return false;
      pool.WaitFor(index, std::chrono::milliseconds(5));
    }
    const TDigestResult result = pool.Result(index);
    const std::string part = PartFileName(joinBase_, checked_ + 1);
    if (!result.Ok || result.Digest != Checksums.Digests.at(checked_ + 1)) {
      current = part;
      throw Exception(result.Ok ? "Part " + part + " is damaged: its " +
                                      std::string(DigestName(Checksums.Kind)) +
                                      " digest differs from " + ExtractFileName(Checksums.Path)
                                : "Cannot read " + part + ": " + result.Error);
    }
  }
  return true;
}

std::string TJoiner::Publish(const std::string& temporary, const std::string& destination) {
  // Never over an existing file, save this joiner's own earlier output of that name; a
  // name taken since the analysis moves on to the next free one.
  for (std::string target = destination;; target = NextJoinedName(target)) {
    const TEntryKind kind = EntryKindOf(target);
    const bool replace = kind == TEntryKind::Link ||
                         (kind == TEntryKind::File && ownOutput_ && FileIdOf(target) == ownOutput_);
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
