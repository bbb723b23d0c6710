#include "MJoin.h"

#include <limits>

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
    SetError("Invalid split file name");
    return;
  }
  const std::string name = ExtractFileName(path);
  BaseName = name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
  MakeOutputFileName();
  CountParts();
  FirstPartSize = FileSizeByName(path);
}

void TJoiner::MakeOutputFileName() {
  OutputFileName = OutputDir + BaseName;
  if (FileExists(OutputFileName))
    OutputFileName += ".joined";
}

std::int64_t TJoiner::CountParts() {
  TotalSize = 0;
  const TPartWalk walk = WalkParts(SourceDir + BaseName);
  TotalSize = walk.TotalSize;
  PartCount = walk.Count;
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
      Fail("splitfilename does not exist", SplitFileName);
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
  Progress.BytesTotal = TotalSize;
  Progress.PartCount = PartCount;
  std::string current = PartFileName(sourceBase, 1);
  try {
    RunJoin(sourceBase, destination, current);
  } catch (const Exception& e) {
    Outcome = FailedOutcome(e, current);
    throw;
  }
}

void TJoiner::RunJoin(const std::string& sourceBase, const std::string& destination,
                      std::string& current) {
  Aborted = false;
  ClearError();
  std::int32_t n = 1;
  std::string name = PartFileName(sourceBase, n);
  Progress.Part = n;
  TUntypedFile input;
  input.OpenRead(name);
  TUntypedFile output;
  current = destination;
  output.Rewrite(destination);
  current = name;

  int r = 0;
  int w = 0;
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
    ++n;
    name = PartFileName(sourceBase, n);
    if (!FileExists(name)) {
      current = destination;
      output.Close();
      Outcome = EndedOutcome(rrDone, {}, destination);
      return;
    }
    current = name;
    Progress.Part = n;
    input.OpenRead(name);
  }
  input.Close();
  current = destination;
  if (Aborted) {
    // The partial output is discarded; whatever it held unwritten does not matter.
    try {
      output.Close();
    } catch (const Exception&) {
    }
    DeleteFile(destination);
    Outcome = EndedOutcome(rrAborted, {}, destination);
    return;
  }
  output.Close();
  SetError("Destination drive full, write protected or not ready");
  Outcome = EndedOutcome(rrDiskFull, ErrorMessage, destination);
}

}  // namespace fendro
