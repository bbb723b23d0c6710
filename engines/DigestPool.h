// Worker threads that compute digests of file ranges while an engine goes on with its own
// work on the user-interface thread. The workers read through their own descriptors and
// touch nothing but the pool: no engine field, no window, no hook.
//
// Work is handed out in batches: a worker takes several small queued jobs at once, a sleeping
// worker is woken only when there is a batch for it (or none is working), and the owner only
// when what it waits for has ended, so that a set of many small parts costs no handoff per
// part.
//
// Use: Submit each range (a finished part, or the source range it was cut from) as soon as
// it is complete; poll WaitFor/WaitAllFor between blocks so that messages keep flowing;
// read the results by index, which is the order of submission. Only the owner's thread
// submits, waits and reads results: one wait at a time. Cancel at an abort. The
// destructor cancels what is left and joins every worker, so a pool held by a run is gone
// when the run returns.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Digest.h"
#include "Files.h"

namespace fendro {

struct TDigestResult {
  bool Ok = false;                // the digest covers the whole range asked for
  std::string Digest;             // lower-case hexadecimal; empty unless Ok
  std::int64_t Bytes = 0;         // bytes hashed
  std::string Error;              // why not Ok: the I/O error, an early end, or "cancelled"
  bool Replaced = false;          // not Ok because the file at the path is not the one expected
  std::optional<TFileId> Opened;  // the file the path led to, once it opened
};

class TDigestPool {
 public:
  // workers 0: one per processor core. A thread that cannot be started raises Exception,
  // naming the limit that stopped it when one is known.
  explicit TDigestPool(TDigestKind kind, unsigned workers = 0);
  ~TDigestPool();
  TDigestPool(const TDigestPool&) = delete;
  TDigestPool& operator=(const TDigestPool&) = delete;

  unsigned Workers() const { return static_cast<unsigned>(threads_.size()); }

  // Queues the digest of length bytes of path from offset (length -1: to the file's end)
  // and returns the job's index: 0, 1, 2, ... in the order of submission. After Cancel
  // the job ends at once as cancelled. With expected, the file opened must be that one.
  std::size_t Submit(std::string path, std::int64_t offset, std::int64_t length,
                     std::optional<TFileId> expected = std::nullopt);

  // A range to hash, as Submit takes it.
  struct TRange {
    std::string Path;
    std::int64_t Offset = 0;
    std::int64_t Length = -1;
    std::optional<TFileId> Expected;
    // A path not looked at yet: only a regular file there is opened (see OpenRegular).
    bool LookFirst = false;
  };
  // Queues every range as Submit would, in order, with one lock and one wake for them all;
  // returns the index of the first.
  std::size_t SubmitAll(std::vector<TRange> ranges);

  // The jobs submitted from now on whose paths are entries of directory are opened within
  // it: each by its name, not through the whole path again.
  void OpenWithin(std::shared_ptr<const TDirectoryHandle> directory);

  // Whether the job has ended, well or not.
  bool Finished(std::size_t index) const;
  // The first job from index on that has not ended (the number of jobs when all have).
  std::size_t FinishedFrom(std::size_t index) const;
  // Waits at most timeout for the job; true when it has ended.
  bool WaitFor(std::size_t index, std::chrono::milliseconds timeout);
  // Waits at most timeout for some job to end; true when every submitted job has ended.
  bool WaitAllFor(std::chrono::milliseconds timeout);
  // The result of an ended job (waits for it without limit).
  TDigestResult Result(std::size_t index);
  // Waits for every submitted job; hands over their results in the order of submission (a
  // Result of one of them is empty afterwards).
  std::vector<TDigestResult> Collect();

  // Bytes hashed so far by all jobs: a progress figure, readable at any time.
  std::int64_t BytesHashed() const { return bytesHashed_.load(std::memory_order_relaxed); }

  // Queued jobs end as cancelled, running ones stop at their next chunk; returns when
  // every worker has stopped. Jobs already ended keep their results.
  void Cancel();
  bool Cancelled() const { return cancelled_.load(); }

  // Bytes a worker reads at a time.
  static constexpr std::size_t kChunkSize = 256 * 1024;
  // What a worker takes at once, at most: this many jobs, or jobs of this many bytes.
  static constexpr std::size_t kBatchJobs = 64;
  static constexpr std::int64_t kBatchBytes = 1024 * 1024;

 private:
  struct TJob {
    std::string Path;
    std::int64_t Offset = 0;
    std::int64_t Length = 0;
    std::optional<TFileId> Expected;
    bool LookFirst = false;
    TDigestResult Result;
    bool Done = false;
  };

  void Work();
  // Wakes a sleeping worker when there is a batch for it, or when none is working. Under
  // the lock.
  void WakeWorker();
  // directory: the one the job is opened within, when its path is an entry of it (may be
  // null); digest: the worker's own, reused from job to job; it starts over whatever the
  // outcome.
  TDigestResult Hash(const TJob& job, const TDirectoryHandle* directory,
                     std::vector<unsigned char>& buffer, TDigest& digest);

  const TDigestKind kind_;
  mutable std::mutex mutex_;
  std::condition_variable jobReady_;  // a job was queued, or the pool stops
  std::condition_variable jobDone_;   // a job ended
  std::deque<TJob> jobs_;             // every job ever submitted; deque keeps them in place
  std::size_t next_ = 0;              // first job no worker has taken
  std::size_t done_ = 0;              // jobs ended
  unsigned busy_ = 0;                 // workers at work
  unsigned idle_ = 0;                 // workers waiting for work
  // The owner's wait, the one wait there is: for the job awaited_, or for all (kAll).
  static constexpr std::size_t kAll = static_cast<std::size_t>(-1);
  bool waiting_ = false;
  std::size_t awaited_ = kAll;
  class TAwait {  // records a wait under the lock for its scope
   public:
    TAwait(TDigestPool& pool, std::size_t index) : pool_(pool) {
      pool_.waiting_ = true;
      pool_.awaited_ = index;
    }
    ~TAwait() { pool_.waiting_ = false; }
    TAwait(const TAwait&) = delete;
    TAwait& operator=(const TAwait&) = delete;

   private:
    TDigestPool& pool_;
  };
  std::shared_ptr<const TDirectoryHandle> directory_;  // set under the lock
  bool stopping_ = false;
  std::atomic<bool> cancelled_{false};
  std::atomic<std::int64_t> bytesHashed_{0};
  std::vector<std::thread> threads_;
};

}  // namespace fendro
