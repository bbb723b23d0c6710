/*
 * Computes PAR2 recovery data while the parts are still being written, then lays it out in an
 * index file and recovery volumes. Pool jobs digest each part's head, digest the whole part, and
 * add it to the lanes, which hold the recovery slices of the current byte range. Lane jobs wait
 * until every head is known, because the heads decide the file ids, the ids the order, and the
 * order each slice's constant; PartWritten and Finish call Advance to look for that moment.
 * WriteFiles then fills temporary files at fixed offsets, range by range, before any takes its
 * final name.
 */
#include "Par2Writer.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "Exceptions.h"
#include "Files.h"
#include "MCommon.h"
#include "Par2Codec.h"
#include "Par2Field.h"
#include "Par2Names.h"
#include "Par2Packets.h"
#include "Par2PartDigests.h"
#include "Path.h"
#include "PositionalFile.h"
#include "SplitSetOutput.h"
#include "SystemHash.h"

namespace fendro {

namespace {

constexpr std::size_t kWriteChunk = 4 * 1024 * 1024;
// Marks a part whose head job has not been submitted yet; Advance cannot settle the order while
// one is left.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Least significant byte first, as PAR2 stores its numbers: 0x01020304 gives the bytes 04 03 02
// 01.
std::string U32Bytes(std::uint32_t v) {
  std::string out(4, '\0');
  for (std::size_t i = 0; i < 4; ++i)
    out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

}  // namespace

struct TPar2Writer::TState {
  explicit TState(unsigned workers) : Pool(workers) {}
  // Declared first, so destroyed last: the vectors below, which jobs fill through raw pointers,
  // are gone before it. The jobs must have ended before the state is dropped, so the destructor
  // goes through Cancel.
  TPar2Pool Pool;
  std::vector<TMd5> Heads;
  std::vector<std::size_t> HeadJobs;
  std::vector<TPar2PartDigests> Hashes;
  std::vector<bool> Announced;
  std::vector<bool> Hashing;
  std::unique_ptr<std::atomic<bool>[]> Complete;  // read by the hash jobs
  std::vector<bool> LaneJobsSubmitted;
  // Set once by Advance, when Order and FirstSlice are final; no lane job is submitted before
  // that.
  bool Ordered = false;
  std::vector<std::size_t> Order;  // inputs in the main packet's order
  std::vector<std::uint32_t> FirstSlice;
  // Bytes of each recovery slice computed in one pass; the last pass may cover fewer.
  std::uint64_t PassWidth = 0;
  std::vector<std::unique_ptr<TPar2Lane>> Lanes;
  std::vector<std::size_t> LaneJobs;                      // of the current pass
  std::size_t ActiveLanes = 0;                            // the lanes of the current pass
  std::vector<std::unique_ptr<TPositionalOutput>> Temps;  // in the plan's order
};

TPar2Writer::TPar2Writer(std::string base, std::vector<TPar2Input> inputs, std::int32_t spareParts,
                         TPar2WriterOptions options)
    : base_(std::move(base)), inputs_(std::move(inputs)), options_(std::move(options)) {
  std::vector<std::string> names;
  std::vector<std::int64_t> lengths;
  for (const TPar2Input& input : inputs_) {
    names.push_back(ExtractFileName(input.Path));
    lengths.push_back(input.Length);
  }
  plan_ = PlanPar2(ExtractFileName(base_), names, lengths, spareParts, options_.MaxSliceSize);
  // Before any work: a directory, FIFO or device in the way of a file is refused.
  for (const std::string& name : plan_.FileNames)
    CheckOutputPath(ExtractFilePath(base_) + name);
  state_ = std::make_unique<TState>(options_.Workers);
  TState& s = *state_;
  const std::size_t n = inputs_.size();
  // Heads, Hashes and Complete get their full size here and must not be resized later, since jobs
  // keep pointers to their elements.
  s.Heads.resize(n);
  s.HeadJobs.assign(n, kNone);
  s.Hashes.resize(n);
  s.Announced.assign(n, false);
  s.Hashing.assign(n, false);
  s.Complete = std::make_unique<std::atomic<bool>[]>(n);
  s.LaneJobsSubmitted.assign(n, false);
  s.FirstSlice.assign(n, 0);
  const std::uint64_t r = plan_.RecoverySlices;
  const std::uint64_t budget =
      static_cast<std::uint64_t>(std::max<std::int64_t>(options_.MemoryBudget, 0));
  // The recovery slices share the budget equally, each width rounded down to a multiple of 64, at
  // least 64 and at most the whole slice. With 134217728 bytes and 10 slices, 13421772 becomes
  // 13421760; slices of 20000000 bytes then need two passes.
  s.PassWidth = std::clamp<std::uint64_t>(budget / r / 64 * 64, 64, plan_.SliceSize);
  const std::uint64_t s0 = plan_.SliceSize;
  s.ActiveLanes =
      StartPass(s.Lanes, 0, std::min(s.PassWidth, s0), s.Pool.Workers(), plan_.RecoverySlices);
  std::int64_t total = 0;
  for (const TPar2Input& input : inputs_)
    total += input.Length;
  // Each part counts twice, for its digests and for the lanes, and each recovery slice twice, for
  // its packet's digest and for the write. Parts of 100 MB with two slices of 10 MB make 240 MB.
  bytesTotal_ = 2 * total + 2 * static_cast<std::int64_t>(r * plan_.SliceSize);
  // Heads that can be read now: the constants' order is known as soon as every head is.
  for (std::size_t i = 0; i < n; ++i) {
    const TPar2Input& input = inputs_[i];
    // Such a part has no readable head until it is written; PartWritten submits its job then.
    if (input.HeadPath.empty())
      continue;
    TMd5* slot = &s.Heads[i];
    s.HeadJobs[i] = s.Pool.Submit([slot, path = input.HeadPath, offset = input.HeadOffset,
                                   length = input.Length](const std::atomic<bool>&) {
      *slot = DigestHead(path, offset, length);
    });
  }
}

TPar2Writer::~TPar2Writer() {
  Cancel();
}

// Finish calls this on each way out that does not succeed, and the destructor calls it again, so
// it must stand being repeated.
void TPar2Writer::Cancel() {
  if (!state_)
    return;
  state_->Pool.Cancel();
  state_->Temps.clear();
}

// The workers' counter is atomic but bytesWritten_ is not, so this belongs on the thread that runs
// Finish, for instance inside serve.
std::int64_t TPar2Writer::BytesDone() const {
  return state_->Pool.Bytes().load(std::memory_order_relaxed) + bytesWritten_;
}

// A repeated call for the same part does nothing, so PartWritten can call this whether or not the
// start was announced.
void TPar2Writer::PartStarted(std::size_t index) {
  TState& s = *state_;
  if (index >= inputs_.size() || s.Hashing[index])
    return;
  s.Hashing[index] = true;
  const TPar2Input& input = inputs_[index];
  s.Pool.Submit([hash = &s.Hashes[index], complete = &s.Complete[index], bytes = &s.Pool.Bytes(),
                 path = input.Path, length = input.Length,
                 size = plan_.SliceSize](const std::atomic<bool>& cancelled) {
    *hash = DigestPart(path, length, size, *complete, cancelled, *bytes);
  });
}

void TPar2Writer::PartWritten(std::size_t index) {
  TState& s = *state_;
  if (index >= inputs_.size() || s.Announced[index])
    return;
  s.Announced[index] = true;
  // Set before PartStarted, so that a hash job submitted only now finds the flag already true; a
  // job that is already running sees it change.
  s.Complete[index].store(true, std::memory_order_release);
  PartStarted(index);
  const TPar2Input& input = inputs_[index];
  if (input.HeadPath.empty()) {
    TMd5* slot = &s.Heads[index];
    s.HeadJobs[index] =
        s.Pool.Submit([slot, path = input.Path, length = input.Length](const std::atomic<bool>&) {
          *slot = DigestHead(path, 0, length);
        });
  }
  // If this call settles the order, it submits this part's lane jobs as well, and SubmitLaneJobs
  // below then returns on its flag.
  Advance();
  if (s.Ordered)
    SubmitLaneJobs(index);
}

// Settles the order of the parts once every head digest is there. A head that is not submitted,
// not finished or failed leaves Ordered false, and a later call tries again; Finish turns a
// lasting failure into an exception.
void TPar2Writer::Advance() {
  TState& s = *state_;
  if (s.Ordered)
    return;
  for (std::size_t i = 0; i < inputs_.size(); ++i) {
    if (s.HeadJobs[i] == kNone || !s.Pool.Finished(s.HeadJobs[i]) ||
        !s.Pool.Error(s.HeadJobs[i]).empty())
      return;
  }
  // The main packet lists the ids in par2cmdline's order, and the constants follow it.
  std::vector<TMd5> ids(inputs_.size());
  for (std::size_t i = 0; i < inputs_.size(); ++i)
    ids[i] = Par2FileId(s.Heads[i], static_cast<std::uint64_t>(inputs_[i].Length),
                        ExtractFileName(inputs_[i].Path));
  s.Order.resize(inputs_.size());
  std::iota(s.Order.begin(), s.Order.end(), std::size_t{0});
  std::stable_sort(s.Order.begin(), s.Order.end(),
                   [&](std::size_t a, std::size_t b) { return Par2IdLess(ids[a], ids[b]); });
  // Global slice numbers run through the parts in the sorted order. With slices of 1000 bytes,
  // parts of 2500, 1000 and 300 bytes take 3, 1 and 1 slices and start at 0, 3 and 4.
  std::uint32_t next = 0;
  for (const std::size_t i : s.Order) {
    s.FirstSlice[i] = next;
    next += static_cast<std::uint32_t>(
        Par2SlicesOf(static_cast<std::uint64_t>(inputs_[i].Length), plan_.SliceSize));
  }
  s.Ordered = true;
  // Parts announced before the order was known have been waiting for this; later ones get their
  // jobs from PartWritten.
  for (std::size_t i = 0; i < inputs_.size(); ++i) {
    if (s.Announced[i])
      SubmitLaneJobs(i);
  }
}

// Submits one job per active lane for the part. Each lane covers its own byte range of all
// recovery slices, so each has to see every input slice. The flag keeps a part from being added
// twice in one pass, which would spoil the sums.
void TPar2Writer::SubmitLaneJobs(std::size_t index) {
  TState& s = *state_;
  if (s.LaneJobsSubmitted[index])
    return;
  s.LaneJobsSubmitted[index] = true;
  const TPar2Input& input = inputs_[index];
  const std::uint64_t size = plan_.SliceSize;
  const std::uint32_t count =
      static_cast<std::uint32_t>(Par2SlicesOf(static_cast<std::uint64_t>(input.Length), size));
  const std::uint32_t first = s.FirstSlice[index];
  const std::uint32_t recovery = plan_.RecoverySlices;
  std::atomic<std::int64_t>* bytes = &s.Pool.Bytes();
  for (std::size_t l = 0; l < s.ActiveLanes; ++l) {
    TPar2Lane* lane = s.Lanes[l].get();
    s.LaneJobs.push_back(s.Pool.Submit(
        [lane, bytes, path = input.Path, length = input.Length, size, count, first,
         recovery](const std::atomic<bool>& cancelled) {
          std::vector<std::uint16_t> factors(recovery);
          for (std::uint32_t k = 0; k < count; ++k) {
            // Recovery slice e takes the input slice times its constant to the power e.
            const std::uint16_t constant = Par2InputConstant(first + k);
            // The powers are built by repeated multiplication: 1, c, c squared and so on. Recovery
            // slice 0 thus has the factor 1 for every input slice.
            std::uint16_t factor = 1;
            for (std::uint32_t e = 0; e < recovery; ++e) {
              factors[e] = factor;
              factor = Gf16Multiply(factor, constant);
            }
            // The last slice may be short: a part of 2500 bytes with slices of 1000 gives offset
            // 2000 and length 500 for k = 2.
            const auto offset = static_cast<std::int64_t>(std::uint64_t{k} * size);
            lane->Add({path, offset,
                       std::min<std::int64_t>(static_cast<std::int64_t>(size), length - offset)},
                      factors, cancelled, *bytes);
          }
        },
        static_cast<int>(l)));
  }
}

bool TPar2Writer::Finish(const TPar2Serve& serve) {
  TState& s = *state_;
  // Parts already announced are skipped, so a caller whose parts all exist need not announce any.
  for (std::size_t i = 0; i < inputs_.size(); ++i)
    PartWritten(i);
  while (!s.Ordered) {
    const bool all = s.Pool.WaitAllFor(kWaitSlice);
    if (serve && serve()) {
      Cancel();
      return false;
    }
    Advance();
    // Nothing is left running and the order is still unknown, so a head has failed; waiting longer
    // would never end.
    if (all && !s.Ordered)
      break;
  }
  // The recovery slices need every part added, not every part's digests: those go on while
  // the slices' packets are hashed and written.
  if (s.Ordered && !s.Pool.WaitFor(s.LaneJobs, serve)) {
    Cancel();
    return false;
  }
  // A head that could not be read leaves the order unknown; its error says why.
  if (const std::string error = s.Pool.FirstError(); !error.empty() || !s.Ordered) {
    Cancel();
    throw Exception(error.empty() ? "Cannot read the parts" : error);
  }
  bool stopped = false;
  try {
    WriteFiles(serve, stopped);
  } catch (...) {
    Cancel();
    throw;
  }
  if (stopped) {
    Cancel();
    return false;
  }
  return true;
}

// Fills the recovery data first, pass by pass, then the packets that need the parts' digests, and
// last the recovery headers, each of which holds the MD5 of its finished packet. A stop asked for
// by serve comes back in stopped; failures are thrown, and Finish cleans up after both.
void TPar2Writer::WriteFiles(const TPar2Serve& serve, bool& stopped) {
  TState& s = *state_;
  const std::uint64_t size = plan_.SliceSize;
  const std::uint32_t perFile = plan_.SlicesPerPart;
  // The set's id is the main packet's digest, which needs only the parts' heads.
  TPar2Main main;
  main.SliceSize = size;
  std::vector<TPar2FileDescription> files;
  // files follows s.Order, so files[k] describes inputs_[s.Order[k]]; the loops near the end rely
  // on this.
  for (const std::size_t i : s.Order) {
    TPar2FileDescription& file = files.emplace_back();
    file.Name = ExtractFileName(inputs_[i].Path);
    file.Length = static_cast<std::uint64_t>(inputs_[i].Length);
    file.Md5Head = s.Heads[i];
    file.Id = Par2FileId(file.Md5Head, file.Length, file.Name);
    main.Files.push_back(file.Id);
  }
  const std::string mainBody = MainBody(main);
  const TMd5 setId = Md5Of(mainBody);

  // Every file under a fresh hidden name beside its own, filled at offsets.
  const std::string dir = ExtractFilePath(base_);
  std::vector<std::string> targets;
  for (const std::string& name : plan_.FileNames)
    targets.push_back(dir + name);
  std::vector<std::unique_ptr<TPositionalOutput>>& outputs = s.Temps;
  const auto raise = [&](const TFileError& error, std::size_t f) {
    RaiseInOutError(error, targets[f]);
  };
  for (const std::string& target : targets)
    outputs.push_back(std::make_unique<TPositionalOutput>(target));
  // Every recovery packet has the same size, so its place is known before its contents are.
  const std::uint64_t packet = kPar2HeaderSize + kPar2ExponentSize + size;
  const auto write = [&](std::size_t f, const void* data, std::size_t count, std::uint64_t at) {
    if (outputs[f]->File().WriteAt(data, count, static_cast<std::int64_t>(at)) != 0)
      raise(outputs[f]->File().Error(), f);
  };

  std::vector<std::unique_ptr<TSystemHash>> md5s;
  // A packet's MD5 covers the header fields after the digest itself, then the exponent, then the
  // slice. Each hash starts with the first two here and takes the slice data over the passes.
  const std::string hashed = Par2HashedHeader(setId, TPar2Type::Recovery);
  for (std::uint32_t e = 0; e < plan_.RecoverySlices; ++e) {
    md5s.push_back(std::make_unique<TSystemHash>(THashAlgorithm::Md5));
    const std::string exponent = U32Bytes(e);
    md5s.back()->Update(hashed.data(), hashed.size());
    md5s.back()->Update(exponent.data(), exponent.size());
  }
  std::atomic<std::int64_t>* bytes = &s.Pool.Bytes();
  // The first range was computed while the parts were being written, so only later ones need
  // StartPass. With a width of 13421760 and slices of 20000000 bytes, the second pass covers
  // 13421760 to 20000000.
  for (std::uint64_t begin = 0; begin < size; begin += s.PassWidth) {
    if (begin > 0) {
      // The range that did not fit beside the copy: the parts are read again.
      s.ActiveLanes = StartPass(s.Lanes, begin, std::min(size, begin + s.PassWidth),
                                s.Pool.Workers(), plan_.RecoverySlices);
      // Without this reset SubmitLaneJobs would take every part for done and the new lanes would
      // stay empty.
      std::fill(s.LaneJobsSubmitted.begin(), s.LaneJobsSubmitted.end(), false);
      s.LaneJobs.clear();
      for (std::size_t i = 0; i < inputs_.size(); ++i)
        SubmitLaneJobs(i);
      if (!s.Pool.WaitAll(serve)) {
        stopped = true;
        return;
      }
      if (const std::string error = s.Pool.FirstError(); !error.empty())
        throw Exception(error);
    }
    // The packets' digests on the workers, the writes here, both only reading the lanes.
    for (std::uint32_t e = 0; e < plan_.RecoverySlices; ++e) {
      // One job takes a slice's lanes in turn, because MD5 depends on the order of the bytes. The
      // wait at the end of the pass keeps the next range from reaching the same hash early, and
      // from replacing lanes still being read.
      s.Pool.Submit([hash = md5s[e].get(), lanes = &s.Lanes, active = s.ActiveLanes, e,
                     bytes](const std::atomic<bool>&) {
        for (std::size_t l = 0; l < active; ++l) {
          const auto& lane = (*lanes)[l];
          hash->Update(lane->Output(e), lane->Width());
          bytes->fetch_add(static_cast<std::int64_t>(lane->Width()), std::memory_order_relaxed);
        }
      });
    }
    for (std::uint32_t e = 0; e < plan_.RecoverySlices; ++e) {
      // File 0 is the index file and holds no recovery slice. With 4 slices per file, slice 6 goes
      // to file 2 as its third packet, so its data starts two packets in, after the room left for
      // header and exponent.
      const std::size_t f = 1 + e / perFile;
      const std::uint64_t data = (e % perFile) * packet + kPar2HeaderSize + kPar2ExponentSize;
      for (std::size_t l = 0; l < s.ActiveLanes; ++l) {
        const auto& lane = s.Lanes[l];
        // Writing in chunks lets serve run at least once per 4 MiB: a lane of 10 MiB goes out as
        // 4, 4 and 2.
        for (std::size_t at = 0; at < lane->Width(); at += kWriteChunk) {
          const std::size_t n = std::min(kWriteChunk, lane->Width() - at);
          write(f, lane->Output(e) + at, n, data + lane->Begin() + at);
          bytesWritten_ += static_cast<std::int64_t>(n);
          if (serve && serve()) {
            stopped = true;
            return;
          }
        }
      }
    }
    if (!s.Pool.WaitAll(serve)) {
      stopped = true;
      return;
    }
  }
  s.Lanes.clear();
  // Every part's digests now, and the packets that hold them, in every file.
  if (!s.Pool.WaitAll(serve)) {
    stopped = true;
    return;
  }
  if (const std::string error = s.Pool.FirstError(); !error.empty())
    throw Exception(error);
  for (std::size_t k = 0; k < files.size(); ++k) {
    const std::size_t i = s.Order[k];
    const TPar2PartDigests& hash = s.Hashes[i];
    // A part that changed under us cannot be vouched for.
    if (hash.Bytes != inputs_[i].Length || hash.Head != s.Heads[i])
      throw Exception("Cannot protect " + inputs_[i].Path + ": it changed after it was written");
    files[k].Md5 = hash.Md5;
  }
  std::string critical = Par2Packet(setId, TPar2Type::Main, mainBody);
  for (std::size_t k = 0; k < files.size(); ++k) {
    critical += Par2Packet(setId, TPar2Type::FileDescription, FileDescriptionBody(files[k]));
    critical += Par2Packet(setId, TPar2Type::SliceChecksums,
                           SliceChecksumsBody({files[k].Id, s.Hashes[s.Order[k]].Slices}));
  }
  critical += Par2Packet(setId, TPar2Type::Creator, CreatorBody(kPar2CreatorText));
  write(0, critical.data(), critical.size(), 0);
  // The volumes carry the same packets as the index file, placed right after their perFile
  // recovery packets.
  for (std::size_t f = 1; f < outputs.size(); ++f)
    write(f, critical.data(), critical.size(), perFile * packet);
  // These headers fill the gaps left before the slice data, now that every pass has gone into the
  // hashes.
  for (std::uint32_t e = 0; e < plan_.RecoverySlices; ++e) {
    const std::string header =
        Par2HeaderBytes(packet, Par2Md5Final(*md5s[e]), setId, TPar2Type::Recovery) + U32Bytes(e);
    write(1 + e / perFile, header.data(), header.size(), (e % perFile) * packet);
  }
  // Every file is finished before the first is published, so an error here leaves the final names
  // untouched.
  for (std::size_t f = 0; f < outputs.size(); ++f) {
    if (outputs[f]->Finish() != 0)
      raise(outputs[f]->Error(), f);
  }
  // Only now does any name change; one rename that fails takes the others back.
  for (std::size_t f = 0; f < targets.size(); ++f) {
    try {
      outputs[f]->Publish(targets[f], true);
    } catch (const EInOutError&) {
      // Only the targets before f have been renamed. The others still have temporary names and go
      // when Finish cancels.
      for (std::size_t back = 0; back < f; ++back)
        DeleteFile(targets[back]);
      throw;
    }
  }
  s.Temps.clear();
  written_ = targets;
  // Spare parts of an older set of this name would not belong to this one.
  DeleteStalePar2Volumes(base_, plan_.FileNames);
}

}  // namespace fendro
