#include "MSplit.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "DigestPool.h"
#include "Exceptions.h"
#include "Files.h"
#include "Gui.h"
#include "MChecksumFile.h"
#include "MPartSize.h"
#include "MProgressText.h"
#include "MUtil.h"
#include "Path.h"
#include "Process.h"
#include "SplitSetSpares.h"
#include "SplitSource.h"

namespace fendro {

TFileSplitter::TFileSplitter() {
  SetFileName("");
  SetOutputDir("");
}

TFileSplitter::~TFileSplitter() {
  OnProgress = nullptr;
}

void TFileSplitter::MakeFirstPartName() {
  FirstPartName = PartFileName(OutputDir + BaseName, 1);
}

void TFileSplitter::SetFileName(const std::string& path) {
  FileName = path;
  if (OutputDir.empty())
    OutputDir = IncludeBackslash(ExtractFilePath(path));
  BaseName = ExtractFileName(path);
  MakeFirstPartName();
}

void TFileSplitter::SetBaseName(const std::string& name) {
  BaseName = name;
  MakeFirstPartName();
}

void TFileSplitter::SetOutputDir(const std::string& directory) {
  OutputDir = directory;
  MakeFirstPartName();
}

void TFileSplitter::Split() {
  SplitFile(FileName, OutputDir + BaseName, PartSize);
}

TSplitPlan TFileSplitter::PlanFor(std::int64_t size, TKib partSizeKib, std::int64_t partCount) {
  if (partCount <= 0)
    return PlanSplit(size, partSizeKib);
  const TPartSizeResult kib = PartSizeForCount(size, partCount);
  if (!kib.Ok())
    throw Exception(kib.Error);
  return PlanSplit(size, kib.Kib);
}

TSplitPlan TFileSplitter::Plan() const {
  TUntypedFile input;
  input.OpenRead(FileName);
  return PlanFor(input.Opened().Size, PartSize, PartCount);
}

void TFileSplitter::DeleteOldParts(const std::string& destinationBase) {
  DeleteOldParts(TSetScan(destinationBase, TSetScan::TDetail::Kinds));
}

void TFileSplitter::DeleteOldParts(const TSetScan& scan) {
  if (OnProgress)
    OnProgress(PartFileName(scan.Base(), 1));
  DeleteOlderSet(scan);
}

void TFileSplitter::SplitFile(std::string source, std::string destinationBase, TKib partSizeKib) {
  TRunScope run(Outcome, Aborted, Progress, TFailures::Pass, "splitting");
  run.Current = source;
  run.Do([&] {
    try {
      RunSplit(run, source, destinationBase, partSizeKib);
    } catch (const EInOutError& e) {
      if (!IsDiskFullError(e.ErrorCode))
        throw;
      // One report of a full disk, whichever write met it.
      const std::string& path = e.Path.empty() ? run.Current : e.Path;
      run.End(rrDiskFull, "Error: out of disk space: " + path, path);
    }
  });
}

void TFileSplitter::RunSplit(TRunScope& run, const std::string& source,
                             const std::string& destinationBase, TKib partSizeKib) {
  // The parameters are the run's own copies, and so are the settings taken here: the owner
  // may change the fields meanwhile.
  const bool writeChecksumFile = WriteChecksumFile;
  const unsigned checksumWorkers = ChecksumWorkers;
  const std::int64_t countAsked = PartCount;
  const std::string command = PartCommand;
  const bool streams = ReadStreams;
  const std::int32_t spareParts = SpareParts;
  const unsigned spareWorkers = SpareWorkers;
  if (countAsked <= 0 && partSizeKib < 1) {
    run.Current.clear();  // no file is concerned
    throw Exception(kPartSizeTooSmall);
  }
  run.Start();
  // The source proves readable, every name the run writes fits, and nothing in the way of
  // the new parts is the source or other than a file or link, before an older set is
  // touched.
  TSplitSource input;
  input.Open(source, streams);
  const bool stream = input.IsStream();
  if (stream && countAsked > 0)
    throw Exception(input.File().Path() +
                    " cannot be cut into a number of parts: its size is unknown until it "
                    "ends; give a part size");
  const std::int64_t size = input.Size();
  const TSplitPlan plan =
      stream ? PlanSplit(0, partSizeKib) : PlanFor(size, partSizeKib, countAsked);
  if (plan.Count > INT32_MAX)
    throw Exception(source + ": the set would have more parts than part numbers go (2147483647)");
  // A stream's count is known only at its end.
  const auto partCount = stream ? 0 : static_cast<std::int32_t>(plan.Count);
  Progress.BytesTotal = size > 0 ? size : -1;
  Progress.PartCount = size > 0 ? partCount : 0;
  const std::string checksumFile = destinationBase + std::string(ChecksumExtension(dkSha256));
  run.Current = PartFileName(destinationBase, std::max(partCount, 1));
  CheckNameFits(run.Current);
  if (writeChecksumFile) {
    run.Current = checksumFile;
    CheckNameFits(checksumFile);
  }
  std::vector<std::string> spareNames;
  if (spareParts > 0) {
    // Refused, as PAR2 cannot protect the set so, before anything is touched. A stream's
    // are planned at its end; a set of one whole part has the longest of their names.
    run.Current = input.File().Path();
    const TPar2Plan spares = PlanSpareParts(stream ? PlanSplit(plan.PartBytes, partSizeKib) : plan,
                                            destinationBase, spareParts);
    for (const std::string& name : spares.FileNames) {
      run.Current = ExtractFilePath(destinationBase) + name;
      CheckNameFits(run.Current);
      spareNames.push_back(run.Current);
    }
  }
  run.Current = destinationBase;
  const TSetLock lock(destinationBase);
  const TSetScan scan(destinationBase, TSetScan::TDetail::Kinds);
  const std::string dir = ExtractFilePath(destinationBase);
  for (const TSetEntry& entry : scan.Parts()) {
    if (!stream && entry.Number > partCount)
      break;
    run.Current = dir + entry.Name;
    CheckOutputPath(run.Current, &input.File());
  }
  if (writeChecksumFile && scan.Sha256Kind() != TEntryKind::None) {
    run.Current = checksumFile;
    CheckOutputPath(checksumFile, &input.File());
  }
  // A file's spare writer refuses these itself, before the copy; a stream's comes after it.
  for (const std::string& name : stream ? spareNames : std::vector<std::string>{}) {
    run.Current = name;
    CheckOutputPath(name, &input.File());
  }
  // A run that does not finish deletes the parts it wrote, while the set is still locked
  // and once the workers that read them are joined.
  const TRunFiles::TUnlessKept cleanup(run.Written);
  // Declared before the parts so that its workers are joined on every way out of the run.
  std::unique_ptr<TDigestPool> pool;
  std::vector<std::int64_t> partSizes;
  if (writeChecksumFile) {
    run.Current.clear();  // a thread that cannot start concerns no file
    pool = std::make_unique<TDigestPool>(dkSha256, checksumWorkers);
    run.Current = source;
    // Room for the whole set now: a set too large for memory fails before it is written.
    partSizes.reserve(static_cast<std::size_t>(partCount));
  }
  std::unique_ptr<TSpareWriter> spares;
  if (spareParts > 0 && !stream) {
    run.Current = destinationBase + ".par2";
    spares =
        std::make_unique<TSpareWriter>(source, plan, destinationBase, spareParts, spareWorkers);
    Progress.BytesTotal = size + spares->BytesTotal();
  }
  int r = 0;
  int w = 0;
  if (stream) {
    // The older set stays until the new one has begun to arrive.
    run.Current = input.File().Path();
    r = input.ReadBlock(buffer_.data(), kBlockSize, Aborted);
    if (r < 0)
      return;  // aborted before anything was touched
  }
  run.Current = PartFileName(destinationBase, 1);
  DeleteOldParts(scan);

  std::int32_t part = 1;
  std::string partName = PartFileName(destinationBase, part);
  Progress.Part = part;
  TUntypedFile output;
  run.Written.Add(partName, "part");
  output.Rewrite(partName, input.File());
  if (spares)
    spares->PartStarted(part);
  std::int64_t partStart = 0;  // bytes before the current part
  std::int64_t read = 0;       // bytes read from the source
  // The part in hand is complete: hashed, its command run.
  const auto partDone = [&] {
    if (spares)
      spares->PartWritten(part);
    if (pool) {
      partSizes.push_back(Progress.BytesDone - partStart);
      pool->Submit(partName, 0, partSizes.back(), output.Opened().Id);
    }
    // With spare parts, whose writer reads the parts until its end, the parts go to the
    // command once the spare parts are written.
    return command.empty() || spareParts > 0 ||
           RunPartCommand(command, pool.get(), partName, part, run.Written);
  };
  // False when aborted during the command of the part that ends.
  const auto nextPart = [&] {
    output.Close();
    if (!partDone())
      return false;
    if (part == INT32_MAX)
      throw Exception(source + ": the set would have more parts than part numbers go");
    partStart = Progress.BytesDone;
    ++part;
    partName = PartFileName(destinationBase, part);
    run.Current = partName;
    Progress.Part = part;
    run.Written.Add(partName, "part");
    output.Rewrite(partName, input.File());
    if (spares)
      spares->PartStarted(part);
    return true;
  };
  if (stream) {
    // Until the stream ends; a part begins only when a byte for it has come.
    for (;;) {
      if (OnProgress)
        OnProgress(partName);
      w = output.BlockWrite(buffer_.data(), r);
      read += r;
      Progress.BytesDone += w;
      ProcessMessages();
      if (Aborted || r != kBlockSize || w != r)
        break;
      run.Current = input.File().Path();
      r = w = input.ReadBlock(buffer_.data(), kBlockSize, Aborted);
      if (r < 0) {
        r = w = 0;
        break;  // aborted while waiting
      }
      run.Current = partName;
      if (r > 0 && read - partStart == plan.PartBytes && !nextPart()) {
        r = w = 0;
        break;
      }
    }
  } else {
    // The plan's parts, each of its bytes; a source that ends sooner or goes on fails below.
    for (;;) {
      if (OnProgress)
        OnProgress(partName);
      if (size > 0) {
        // Copying ahead stops at the end of the current part.
        r = output.BlockCopy(input.File(), kBlockSize, plan.BytesOfPart(part) - (read - partStart),
                             w);
      } else {
        // A size of 0 proves nothing (/proc, some FUSE files): read until a read gives 0,
        // through the buffer, since a kernel copy may report such a file as empty.
        r = input.File().BlockRead(buffer_.data(), kBlockSize);
        w = output.BlockWrite(buffer_.data(), r);
      }
      read += r;
      Progress.BytesDone += w;
      ProcessMessages();
      if (Aborted || (size > 0 && read >= size) || r != kBlockSize || w != r)
        break;
      if (read - partStart == plan.PartBytes && !nextPart())
        break;
    }
  }
  run.Current = partName;
  if (w != r) {
    if (output.IsOpen())
      output.Close();
    run.End(rrDiskFull, "Error: out of disk space: " + partName, partName);
    return;
  }
  if (output.IsOpen())
    output.Close();
  run.Current = source;
  // Fewer bytes than the size at the start, or a source grown since: the set is of no
  // version of the file.
  if (!Aborted && !stream && size > 0 && (read != size || input.File().Size() > size))
    throw Exception(source + " changed while it was being split");
  input.Close();
  if (stream)
    Progress.PartCount = part;  // known now
  if (Aborted || !partDone())
    return;
  // Why a stream's parts are kept without spare parts: it cannot be read again.
  std::string sparesLost;
  if (stream && spareParts > 0) {
    run.Current = destinationBase + ".par2";
    try {
      // Read back from the parts, which are those of a plan for the bytes read.
      const TSplitPlan written = PlanSplit(read, partSizeKib);
      if (written.Count != part || written.BytesOfPart(part) != read - partStart)
        throw Exception("the parts written differ from those of " + std::to_string(read) +
                        " bytes");
      spares = std::make_unique<TSpareWriter>(std::string(), written, destinationBase, spareParts,
                                              spareWorkers);
      spareNames.clear();
      for (const std::string& name : spares->Plan().FileNames)
        spareNames.push_back(dir + name);
      Progress.BytesTotal = read + spares->BytesTotal();
    } catch (const Exception& e) {
      sparesLost = e.Message();
    }
  }
  if (spares) {
    run.Current = destinationBase + ".par2";
    try {
      // Aborted meanwhile: the writer leaves nothing, and the run deletes its parts.
      if (!spares->Finish(Aborted, Progress, read))
        return;
    } catch (const Exception& e) {
      if (!stream)
        throw;
      sparesLost = e.Message();
      spares.reset();
    }
    // What the run wrote of the set, as for a split without them.
    Progress.BytesDone = read;
    Progress.BytesTotal = read;
  }
  if (!sparesLost.empty()) {
    // Kept before the checksum file is written, so that its failure cannot take them too.
    run.Written.Keep();
    if (pool && !SaveChecksums(run, *pool, destinationBase, partSizes))
      return;
    run.Current = destinationBase + ".par2";
    throw Exception("The " + CountText(part, "part", "parts") +
                    (pool ? " and the checksum file" : "") + " of " +
                    ExtractFileName(destinationBase) +
                    " were kept without spare parts: " + sparesLost);
  }
  if (spares) {
    for (std::int32_t n = 1; !command.empty() && n <= part; ++n) {
      if (!RunPartCommand(command, pool.get(), PartFileName(destinationBase, n), n, run.Written)) {
        spares->Discard();
        return;
      }
    }
  }
  // Aborted while the digests were due: the run ends aborted, with neither file.
  bool saved = !pool;
  try {
    saved = saved || SaveChecksums(run, *pool, destinationBase, partSizes);
    // The files the set ends with, each given to the command too.
    if (saved && !command.empty()) {
      std::vector<std::string> last = spareNames;
      if (pool)
        last.insert(last.begin(), checksumFile);
      for (const std::string& file : last) {
        if (!RunPartCommand(command, nullptr, file, 0, run.Written)) {
          saved = false;
          break;
        }
      }
    }
  } catch (...) {
    if (spares)
      spares->Discard();
    throw;
  }
  if (!saved) {
    if (pool)
      pool->Cancel();
    if (spares)
      spares->Discard();
    return;
  }
  run.Written.Keep();
}

namespace {
// A relative path that starts with "-" would read as an option to most commands.
std::string CommandArgument(const std::string& path) {
  return path.starts_with('-') ? std::string(".") + kPathDelim + path : path;
}
}  // namespace

bool TFileSplitter::RunPartCommand(const std::string& command, TDigestPool* pool,
                                   const std::string& path, std::int32_t number,
                                   TRunFiles& written) {
  if (pool != nullptr && number > 0 && !WaitPumping(Aborted, [&](auto slice) {
        return pool->WaitFor(static_cast<std::size_t>(number - 1), slice);
      }))
    return false;
  const std::string argument = CommandArgument(path);
  TChildProcess child;
  child.Start(command, argument,
              {"FENDRO_PART=" + argument,
               "FENDRO_PART_NUMBER=" + (number > 0 ? std::to_string(number) : std::string())});
  if (!WaitPumping(Aborted, [&](auto slice) { return child.WaitFor(slice); })) {
    child.Stop();  // never left running behind us
    return false;
  }
  if (!child.Succeeded())
    throw Exception("The command run on " + path + " failed (" + child.Status() + "): " + command);
  if (EntryKindOf(path) == TEntryKind::None)
    written.Release(path);
  return true;
}

bool TFileSplitter::SaveChecksums(TRunScope& run, TDigestPool& pool,
                                  const std::string& destinationBase,
                                  const std::vector<std::int64_t>& partSizes) {
  if (!WaitPumping(Aborted, [&](auto slice) { return pool.WaitAllFor(slice); }))
    return false;
  std::vector<TChecksumEntry> entries;
  entries.reserve(partSizes.size());
  for (std::size_t i = 0; i < partSizes.size(); ++i) {
    const std::string part = PartFileName(destinationBase, static_cast<std::int32_t>(i + 1));
    const TDigestResult result = pool.Result(i);
    // A part that changed under us since it was written cannot be vouched for.
    run.Current = part;
    if (!result.Ok || result.Bytes != partSizes[i])
      throw Exception("Cannot hash " + part + ": " +
                      (result.Ok ? "it changed after it was written" : result.Error));
    entries.push_back({ExtractFileName(part), result.Digest, 0});
  }
  run.Current = destinationBase + std::string(ChecksumExtension(dkSha256));
  SaveChecksumFile(run.Current, FormatChecksumFile(entries));
  run.Written.Add(run.Current, "checksum file");
  return true;
}

}  // namespace fendro
