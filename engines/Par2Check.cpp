/*
 * Checks a split set against its PAR2 files and rebuilds bad parts from recovery slices. Verify
 * scans the PAR2 files and hashes whole parts on a worker pool, rereads slice by slice the parts
 * that fail, and has Judge turn the lost slices into a verdict and, where one exists, a solution.
 * Repair works from the parts_, set_, solution_ and pool_ that Verify leaves, so a Verify that ran
 * to its end must come first. Jobs write into slots prepared by the calling thread, which reads
 * them after WaitAll succeeds. Rebuilt parts go to temporary files and replace the bad ones once
 * their digests match.
 */
#include "Par2Check.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "Exceptions.h"
#include "Files.h"
#include "MProgressText.h"
#include "Par2Field.h"
#include "Par2Names.h"
#include "Path.h"
#include "PositionalFile.h"
#include "SplitSetNames.h"
#include "SplitSetSizes.h"
#include "SystemHash.h"

namespace fendro {

namespace {

constexpr std::size_t kChunk = 1024 * 1024;

// What HashWhole found. Read false with an empty Error means the job was cancelled, and Bytes then
// counts just what was read until that moment.
struct TWhole {
  bool Read = false;  // the file could be read to its end
  std::string Error;
  std::int64_t Bytes = 0;
  TMd5 Md5{};
};

TWhole HashWhole(const std::string& path, const std::atomic<bool>& cancelled,
                 std::atomic<std::int64_t>& bytes) {
  TWhole whole;
  TPositionalFile file;
  if (file.Open(path) != 0) {
    whole.Error = IoErrorMessage(file.Error());
    return whole;
  }
  TSystemHash md5(THashAlgorithm::Md5);
  std::vector<unsigned char> buffer(kChunk);
  for (;;) {
    if (cancelled.load(std::memory_order_relaxed))
      return whole;
    // Bytes doubles as the read offset, so a short read simply continues where it ended; zero is
    // the end of the file, a negative count an error.
    const std::int64_t n = file.ReadAt(buffer.data(), buffer.size(), whole.Bytes);
    if (n < 0) {
      whole.Error = IoErrorMessage(file.Error());
      return whole;
    }
    if (n == 0)
      break;
    md5.Update(buffer.data(), static_cast<std::size_t>(n));
    whole.Bytes += n;
    bytes.fetch_add(n, std::memory_order_relaxed);
  }
  whole.Md5 = Par2Md5Final(md5);
  whole.Read = true;
  return whole;
}

// The slices of a file that do not match their checksums, or cannot be read whole.
std::vector<std::uint32_t> BadSlicesOf(const std::string& path, const TPar2InputFile& file,
                                       std::uint64_t sliceSize, const std::atomic<bool>& cancelled,
                                       std::atomic<std::int64_t>& bytes) {
  std::vector<std::uint32_t> bad;
  TPositionalFile input;
  // A file that cannot be opened is not reported as an error here: each of its slices is listed as
  // bad, which is what the repair needs to know.
  const bool readable = input.Open(path) == 0;
  std::vector<unsigned char> buffer(
      static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, sliceSize)));
  for (std::uint32_t k = 0; k < file.SliceCount; ++k) {
    const std::uint32_t global = file.FirstSlice + k;
    // Without slice checksums no slice can be proved good, so all count as lost. Cancelling marks
    // the remaining slices the same way, to end the loop quickly.
    if (!readable || file.Slices.empty() || cancelled.load(std::memory_order_relaxed)) {
      bad.push_back(global);
      continue;
    }
    const std::uint64_t start = std::uint64_t{k} * sliceSize;
    // The last slice may be short. With a length of 2500 and slices of 1000, slice 2 starts at
    // 2000 and has 500 bytes present. The subtraction is unsigned, so SliceCount must not reach
    // past the length.
    const std::uint64_t present = std::min(sliceSize, file.Description.Length - start);
    TSystemHash md5(THashAlgorithm::Md5);
    bool whole = true;
    for (std::uint64_t at = 0; at < present && whole;) {
      const auto want =
          static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), present - at));
      const std::int64_t n =
          input.ReadAt(buffer.data(), want, static_cast<std::int64_t>(start + at));
      // Reaching the end here means the file is shorter than described, so the slice is as lost as
      // one with a read error.
      if (n <= 0) {
        whole = false;
        break;
      }
      md5.Update(buffer.data(), static_cast<std::size_t>(n));
      at += static_cast<std::uint64_t>(n);
      bytes.fetch_add(n, std::memory_order_relaxed);
    }
    // The checksum of a slice covers its full size, a short last slice being padded with zeros.
    // The buffer still holds file data, so it is cleared before it supplies the padding; in the
    // example above, 500 zeros are hashed.
    std::fill(buffer.begin(), buffer.end(), 0);
    for (std::uint64_t at = present; at < sliceSize && whole;) {
      const auto n =
          static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), sliceSize - at));
      md5.Update(buffer.data(), n);
      at += n;
    }
    // The MD5 alone decides: the CRC only serves tools that search for displaced slices.
    if (!whole || Par2Md5Final(md5) != file.Slices[k].Md5)
      bad.push_back(global);
  }
  return bad;
}

}  // namespace

// Slices are mentioned when the part counts alone would not explain the verdict: with one slice
// per part both counts say the same, so two bad parts and three spare ones read "can be repaired:
// 2 bad parts, 3 spare parts".
std::string TPar2Verdict::Text() const {
  if (BadParts == 0)
    return "nothing to repair: " + CountText(SpareParts, "spare part", "spare parts");
  std::string text = std::string(Repairable ? "can" : "cannot") +
                     " be repaired: " + CountText(BadParts, "bad part", "bad parts") + ", " +
                     CountText(SpareParts, "spare part", "spare parts");
  if (SlicesPerPart != 1 || TooManyLost)
    text += " (" + CountText(BadSlices, "bad slice", "bad slices") + ", " +
            CountText(RecoverySlices, "recovery slice", "recovery slices") + ")";
  return text;
}

TPar2Checker::TPar2Checker(std::string base, std::vector<std::string> par2Files)
    : base_(std::move(base)), par2Files_(std::move(par2Files)) {}

// The pool goes first, since its jobs may still be reading the temporary files that are removed
// next.
TPar2Checker::~TPar2Checker() {
  pool_.reset();
  temps_.clear();
}

// The count is for progress display alone, hence the relaxed load; before the first Verify there
// is no pool and it is 0.
std::int64_t TPar2Checker::BytesDone() const {
  return pool_ ? pool_->Bytes().load(std::memory_order_relaxed) : 0;
}

// False means the wait was broken off. True means the check came to a conclusion, which may be an
// error_ instead of a verdict, so callers must look at both.
bool TPar2Checker::Verify(const TPar2Serve& serve) {
  error_.clear();
  parts_.clear();
  verdict_ = {};
  solution_.reset();
  set_ = {};
  pool_ = std::make_unique<TPar2Pool>(Workers);
  TPar2Pool& pool = *pool_;
  std::vector<std::string> files = par2Files_.empty() ? FindPar2Files(base_) : par2Files_;
  if (files.empty()) {
    error_ = base_ + ".par2: no PAR2 file beside the set";
    return true;
  }
  bytesTotal_ = 0;
  for (const std::string& path : files)
    bytesTotal_ += EntrySize(path).value_or(0);
  // Sized before any job is submitted, because the jobs keep pointers to its elements and growth
  // would move them.
  std::vector<TPar2FileScan> scans(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    pool.Submit([slot = &scans[i], path = files[i],
                 bytes = &pool.Bytes()](const std::atomic<bool>& cancelled) {
      *slot = ScanPar2File(path, &cancelled, bytes);
    });
  }
  // The parts are read meanwhile: most of a check is their digests.
  const std::string baseName = ExtractFileName(base_);
  const std::string dir = ExtractFilePath(base_);
  // A map keeps its elements in place while others are inserted, so a running job's slot stays
  // valid as further parts are added. Insertions happen on this thread alone.
  std::map<std::string, TWhole> wholes;
  const auto hash = [&](const std::string& path) {
    bytesTotal_ += EntrySize(path).value_or(0);
    pool.Submit(
        [slot = &wholes[path], path, bytes = &pool.Bytes()](const std::atomic<bool>& cancelled) {
          *slot = HashWhole(path, cancelled, *bytes);
        });
  };
  // Counts up from part 1 to the first number not on disk, as the PAR2 files that name the parts
  // are still being scanned.
  for (std::int32_t n = 1; FileExists(PartFileName(base_, n)); ++n)
    hash(PartFileName(base_, n));
  if (!pool.WaitAll(serve))
    return false;
  // The first read error is kept as the better explanation should the set prove unusable. If the
  // other files still describe a usable set, it is ignored.
  std::string unreadable;
  for (const TPar2FileScan& scan : scans) {
    if (!scan.Error.empty() && unreadable.empty())
      unreadable = scan.Error;
  }
  set_ = DescribePar2Set(scans);
  if (!set_.Usable()) {
    error_ = unreadable.empty() ? set_.Error : unreadable;
    return true;
  }
  // Only the set's own parts are ever read or written, whatever names the files hold.
  for (std::size_t f = 0; f < set_.Files.size(); ++f) {
    const std::string& name = set_.Files[f].Description.Name;
    const std::int32_t number = PartNumberOfName(name, baseName);
    // Both kinds of separator are refused, since the name is appended to the set's directory and
    // must not lead out of it.
    if (number == 0 || name.find_first_of("/\\") != std::string::npos) {
      error_ = set_.Paths.front() + ": describes " + name + ", which is not a part of " + baseName;
      return true;
    }
    TPar2PartCheck part;
    part.Number = number;
    part.Path = dir + name;
    part.File = f;
    parts_.push_back(std::move(part));
  }
  // Parts behind a gap in the set, which the walk above stopped at.
  for (const TPar2PartCheck& part : parts_) {
    if (FileExists(part.Path) && wholes.count(part.Path) == 0)
      hash(part.Path);
  }
  if (!pool.WaitAll(serve))
    return false;
  // Whole-file digests settle the intact parts; the others are checked slice by slice.
  for (TPar2PartCheck& part : parts_) {
    const TPar2InputFile& file = set_.Files[part.File];
    const auto it = wholes.find(part.Path);
    // A part that appeared after the hashing has no digest and counts as missing too, with all its
    // slices lost.
    if (!FileExists(part.Path) || it == wholes.end()) {
      part.State = TPar2PartState::Missing;
      for (std::uint32_t k = 0; k < file.SliceCount; ++k)
        part.BadSlices.push_back(file.FirstSlice + k);
      continue;
    }
    const TWhole& whole = it->second;
    part.Size = whole.Bytes;
    // An intact part keeps its initial state and an empty list of bad slices, which spares it the
    // second reading.
    if (whole.Read && static_cast<std::uint64_t>(whole.Bytes) == file.Description.Length &&
        whole.Md5 == file.Description.Md5)
      continue;
    part.State = TPar2PartState::Damaged;
    // The part is about to be read a second time, so the total grows by its size to keep the
    // progress in proportion.
    bytesTotal_ += whole.Bytes;
    part.Detail =
        !whole.Read ? whole.Error
        : static_cast<std::uint64_t>(whole.Bytes) != file.Description.Length
            ? SizeAgainst(static_cast<std::uint64_t>(whole.Bytes), file.Description.Length)
            : "its MD5 differs";
    // The job holds pointers into parts_ and set_, so neither may be resized or reordered before
    // the wait below; the sort comes after it for that reason.
    pool.Submit([slot = &part.BadSlices, path = part.Path, &file, size = set_.SliceSize,
                 bytes = &pool.Bytes()](const std::atomic<bool>& cancelled) {
      *slot = BadSlicesOf(path, file, size, cancelled, *bytes);
    });
  }
  if (!pool.WaitAll(serve))
    return false;
  // The PAR2 files may describe the parts in another order. Rebuild relies on parts_ keeping one
  // order, as it matches temporary files to bad parts by position.
  std::sort(parts_.begin(), parts_.end(),
            [](const TPar2PartCheck& a, const TPar2PartCheck& b) { return a.Number < b.Number; });
  Judge();
  return true;
}

void TPar2Checker::Judge() {
  std::vector<std::uint32_t> lost;
  for (const TPar2PartCheck& part : parts_) {
    // Bad parts are counted by state, not by slices: a part with surplus bytes at its end is
    // damaged though each of its slices may match.
    if (part.State != TPar2PartState::Good)
      ++verdict_.BadParts;
    lost.insert(lost.end(), part.BadSlices.begin(), part.BadSlices.end());
  }
  // The solution's rows follow this order, and Rebuild sorts its own list likewise so that row j
  // means the same slice in both.
  std::sort(lost.begin(), lost.end());
  // Starts at 1 so that the division below is defined. The largest part sets the measure: with 4
  // slices in it, 10 recovery slices make 2 spare parts.
  std::uint32_t perPart = 1;
  for (const TPar2InputFile& file : set_.Files)
    perPart = std::max(perPart, file.SliceCount);
  verdict_.SlicesPerPart = perPart;
  verdict_.BadSlices = static_cast<std::uint32_t>(lost.size());
  verdict_.RecoverySlices = static_cast<std::uint32_t>(set_.Recovery.size());
  verdict_.SpareParts = static_cast<std::int32_t>(verdict_.RecoverySlices / perPart);
  verdict_.TooManyLost = lost.size() > kPar2MaxLostSlices;
  if (lost.size() <= set_.Recovery.size() && !verdict_.TooManyLost) {
    std::vector<std::uint32_t> exponents;
    for (const auto& entry : set_.Recovery)
      exponents.push_back(entry.first);
    // Having enough recovery slices does not settle it: SolvePar2 may return nothing, and
    // Repairable follows its answer.
    solution_ = SolvePar2(lost, exponents);
  }
  verdict_.Repairable = solution_.has_value();
}

// Returns true when the parts are rebuilt or none was bad, false when serve stopped it, and throws
// when repair is impossible or fails. The verdict and parts_ keep describing the set as it was
// before.
bool TPar2Checker::Repair(const TPar2Serve& serve) {
  rebuilt_.clear();
  if (!error_.empty())
    throw Exception(error_);
  if (verdict_.BadParts == 0)
    return true;
  if (verdict_.TooManyLost)
    throw Exception("Cannot repair " + ExtractFileName(base_) + ": " +
                    CountText(verdict_.BadSlices, "slice is", "slices are") +
                    " lost, more than one repair rebuilds (" + std::to_string(kPar2MaxLostSlices) +
                    ")");
  if (!verdict_.Repairable)
    throw Exception("Cannot repair " + ExtractFileName(base_) + ": " +
                    CountText(verdict_.BadParts, "bad part", "bad parts") + ", " +
                    CountText(verdict_.SpareParts, "spare part", "spare parts"));
  bool done = false;
  try {
    done = Rebuild(serve);
  } catch (...) {
    // Jobs are cancelled before the temporary files go, as they may still be reading them. The
    // same order holds below, where a stopped run leaves its files behind.
    pool_->Cancel();
    temps_.clear();
    throw;
  }
  pool_->Cancel();
  temps_.clear();
  return done;
}

// Each lost slice is a sum of source slices times factors in GF(2^16): the chosen recovery slices,
// less the share the surviving input slices have in them. Factors are worked out first, then good
// data is copied, lost slices are computed in passes, and the results are checked and published.
bool TPar2Checker::Rebuild(const TPar2Serve& serve) {
  TPar2Pool& pool = *pool_;
  const std::uint64_t size = set_.SliceSize;
  std::vector<std::uint32_t> lost;
  std::vector<bool> isLost(set_.InputSlices, false);
  for (const TPar2PartCheck& part : parts_) {
    for (const std::uint32_t slice : part.BadSlices) {
      lost.push_back(slice);
      isLost[slice] = true;
    }
  }
  std::sort(lost.begin(), lost.end());
  const std::size_t m = lost.size();
  const TPar2Solution& solution = *solution_;

  // Each source with its factor in every lost slice.
  std::vector<TPar2SliceSource> sources;
  // factors[i][j] is what source i is multiplied by for lost slice j, so both vectors must grow
  // together.
  std::vector<std::vector<std::uint16_t>> factors;
  for (std::size_t r = 0; r < solution.Exponents.size(); ++r) {
    const TPar2RecoverySlice& slice = set_.Recovery.at(solution.Exponents[r]);
    sources.push_back({set_.Paths[slice.File], slice.DataOffset, static_cast<std::int64_t>(size)});
    std::vector<std::uint16_t> column(m);
    for (std::size_t j = 0; j < m; ++j)
      column[j] = solution.Inverse[j][r];
    factors.push_back(std::move(column));
  }
  for (const TPar2PartCheck& part : parts_) {
    if (part.State == TPar2PartState::Missing)
      continue;
    const TPar2InputFile& file = set_.Files[part.File];
    for (std::uint32_t k = 0; k < file.SliceCount; ++k) {
      const std::uint32_t global = file.FirstSlice + k;
      if (isLost[global])
        continue;
      // Its share in recovery slice r was constant^e_r times it: taken away through inv.
      const std::uint16_t constant = Par2InputConstant(global);
      std::vector<std::uint16_t> powers(m);
      for (std::size_t r = 0; r < m; ++r)
        powers[r] = Gf16Power(constant, solution.Exponents[r]);
      std::vector<std::uint16_t> column(m);
      for (std::size_t j = 0; j < m; ++j) {
        // Subtraction in this field is XOR, like addition, so no sign appears. With one lost slice
        // and exponent 0, the powers and the inverse are all 1, and the lost slice is the plain
        // XOR of the recovery slice and the surviving ones.
        std::uint16_t sum = 0;
        for (std::size_t r = 0; r < m; ++r)
          sum ^= Gf16Multiply(solution.Inverse[j][r], powers[r]);
        column[j] = sum;
      }
      const std::uint64_t start = std::uint64_t{k} * size;
      // A short last slice is given its real length; the zeros that pad it would add nothing to
      // the sums.
      sources.push_back(
          {part.Path, static_cast<std::int64_t>(start),
           static_cast<std::int64_t>(std::min(size, file.Description.Length - start))});
      factors.push_back(std::move(column));
    }
  }

  // Nothing is written while anything in the way could refuse it.
  for (const TPar2PartCheck& part : parts_) {
    if (part.State != TPar2PartState::Good)
      CheckOutputPath(part.Path);
  }
  // A temporary file for each bad part, its good slices copied in first.
  std::map<std::size_t, std::size_t> outputOfFile;
  std::vector<unsigned char> buffer(kChunk);
  for (const TPar2PartCheck& part : parts_) {
    if (part.State == TPar2PartState::Good)
      continue;
    temps_.push_back(std::make_unique<TPositionalOutput>(part.Path));
    TPositionalFile* out = &temps_.back()->File();
    const TPar2InputFile& file = set_.Files[part.File];
    // Its good slices, if any: an unreadable part has none, and is not opened again.
    const bool anyGood =
        part.State == TPar2PartState::Damaged && part.BadSlices.size() < file.SliceCount;
    if (anyGood) {
      TPositionalFile in;
      if (in.Open(part.Path) != 0)
        RaiseInOutError(in.Error(), part.Path);
      for (std::uint32_t k = 0; k < file.SliceCount; ++k) {
        if (isLost[file.FirstSlice + k])
          continue;
        const std::uint64_t start = std::uint64_t{k} * size;
        // Stops at the described length, so surplus bytes at the end of a damaged part are left
        // behind.
        const std::uint64_t end = std::min(start + size, file.Description.Length);
        for (std::uint64_t at = start; at < end;) {
          const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, end - at));
          const std::int64_t n = in.ReadAt(buffer.data(), want, static_cast<std::int64_t>(at));
          if (n < 0)
            RaiseInOutError(in.Error(), part.Path);
          if (n == 0)
            throw Exception(part.Path + ": the file ended early");
          if (out->WriteAt(buffer.data(), static_cast<std::size_t>(n),
                           static_cast<std::int64_t>(at)) != 0)
            RaiseInOutError(out->Error(), part.Path);
          at += static_cast<std::uint64_t>(n);
          // A true answer from serve asks to stop. The temporary files are left to Repair to
          // clear.
          if (serve && serve())
            return false;
        }
      }
    }
    outputOfFile[part.File] = temps_.size() - 1;
  }
  const auto fileIndexOf = [&](std::uint32_t slice) {
    return static_cast<std::size_t>(set_.FileOfSlice(slice) - set_.Files.data());
  };

  // The lost slices a range at a time, each range shared among the lanes.
  const std::uint64_t budget = static_cast<std::uint64_t>(std::max<std::int64_t>(MemoryBudget, 0));
  // The outputs of all m lost slices are held at once, so the budget is divided by m and rounded
  // down to a multiple of 64. A budget of 1000000 with 3 lost slices gives a width of 333312, and
  // slices of 1048576 bytes then take four passes, the last of 48640 bytes.
  const std::uint64_t width =
      std::clamp<std::uint64_t>(budget / std::max<std::size_t>(m, 1) / 64 * 64, 64, size);
  std::vector<std::unique_ptr<TPar2Lane>> lanes;
  for (std::uint64_t begin = 0; begin < size; begin += width) {
    const std::size_t active =
        StartPass(lanes, begin, std::min(size, begin + width), pool.Workers(), m);
    for (std::size_t l = 0; l < active; ++l) {
      pool.Submit(
          [lane = lanes[l].get(), &sources, &factors,
           bytes = &pool.Bytes()](const std::atomic<bool>& cancelled) {
            // Each lane goes through all the sources for its own range of the slice. Sources and
            // factors are shared but merely read, and results collect in the lane, so no lock is
            // needed here.
            for (std::size_t i = 0; i < sources.size() && !cancelled; ++i)
              lane->Add(sources[i], factors[i], cancelled, *bytes);
          },
          static_cast<int>(l));
    }
    if (!pool.WaitAll(serve))
      return false;
    // Checked before the lanes' output is written, since a source that could not be read would
    // leave wrong sums in it.
    if (const std::string error = pool.FirstError(); !error.empty())
      throw Exception(error);
    for (std::size_t j = 0; j < m; ++j) {
      const std::size_t f = fileIndexOf(lost[j]);
      const TPar2InputFile& file = set_.Files[f];
      // Slice numbers run through the whole set, so the file's first one is taken off to get an
      // offset within the part.
      const std::uint64_t sliceStart = std::uint64_t{lost[j] - file.FirstSlice} * size;
      TPositionalFile& out = temps_[outputOfFile.at(f)]->File();
      for (std::size_t l = 0; l < active; ++l) {
        const auto& lane = lanes[l];
        const std::uint64_t from = sliceStart + lane->Begin();
        // Padding beyond the part's end is computed but not written. With a length of 2500, a
        // slice at 2000 and lanes 400 wide, the first writes 400 bytes, the second 100, and the
        // third would start at 2800 and ends the loop.
        if (from >= file.Description.Length)
          break;
        const auto n = static_cast<std::size_t>(
            std::min<std::uint64_t>(lane->Width(), file.Description.Length - from));
        if (out.WriteAt(lane->Output(j), n, static_cast<std::int64_t>(from)) != 0)
          RaiseInOutError(out.Error(), file.Description.Name);
      }
      if (serve && serve())
        return false;
    }
  }
  // The files are finished before they are hashed again by name, so that the check reads what was
  // really written.
  for (const auto& temp : temps_) {
    if (temp->Finish() != 0)
      RaiseInOutError(temp->Error(), temp->Target());  // the part the user knows
  }
  // The rebuilt bytes must be the described ones before any part is replaced.
  std::vector<TWhole> checks(temps_.size());
  for (std::size_t o = 0; o < temps_.size(); ++o)
    pool.Submit([slot = &checks[o], path = temps_[o]->Temporary(),
                 bytes = &pool.Bytes()](const std::atomic<bool>& cancelled) {
      *slot = HashWhole(path, cancelled, *bytes);
    });
  if (!pool.WaitAll(serve))
    return false;
  // Counts the bad parts alone, in the order in which their temporary files were made, so
  // checks[o] and temps_[o] belong to the same part.
  std::size_t o = 0;
  for (const TPar2PartCheck& part : parts_) {
    if (part.State == TPar2PartState::Good)
      continue;
    const TPar2FileDescription& description = set_.Files[part.File].Description;
    if (!checks[o].Read || static_cast<std::uint64_t>(checks[o].Bytes) != description.Length ||
        checks[o].Md5 != description.Md5)
      throw Exception("Cannot repair " + part.Path +
                      ": the rebuilt part does not match its description");
    ++o;
  }
  // A separate loop, so that one mismatch leaves the whole set untouched. Parts are replaced one
  // by one, and rebuilt_ names those already done should a later one throw.
  o = 0;
  for (const TPar2PartCheck& part : parts_) {
    if (part.State == TPar2PartState::Good)
      continue;
    temps_[o]->Publish(part.Path, true);
    rebuilt_.push_back(part.Path);
    ++o;
  }
  temps_.clear();
  return true;
}

}  // namespace fendro
