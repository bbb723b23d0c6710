#include "DigestPool.h"

#include <algorithm>
#include <memory>
#include <new>
#include <system_error>

#include "Exceptions.h"
#include "MProgressText.h"
#include "PositionalFile.h"
#include "Threads.h"

namespace fendro {

TDigestPool::TDigestPool(TDigestKind kind, unsigned workers) : kind_(kind) {
  if (workers == 0)
    workers = UsableCores();
  try {
    threads_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i)
      threads_.push_back(StartWorkerThread([this] { Work(); }));
  } catch (const std::system_error& e) {
    Cancel();
    // Each thread reserves address space for its stack: a limit on it is the likely cause.
    const std::optional<std::int64_t> limit = AddressSpaceLimit();
    throw Exception(
        "Cannot start " + std::to_string(workers) + " digest threads: " + e.what() +
        (limit ? " (the address space of this process is limited to " + SizeText(*limit) + ")"
               : std::string()));
  } catch (...) {
    Cancel();
    throw;
  }
}

TDigestPool::~TDigestPool() {
  Cancel();
}

std::size_t TDigestPool::Submit(std::string path, std::int64_t offset, std::int64_t length,
                                std::optional<TFileId> expected) {
  std::size_t index = 0;
  {
    std::lock_guard lock(mutex_);
    index = jobs_.size();
    TJob& job = jobs_.emplace_back();
    job.Path = std::move(path);
    job.Offset = offset;
    job.Length = length;
    job.Expected = expected;
    if (stopping_) {
      job.Result.Error = "cancelled";
      job.Done = true;
      ++done_;
      jobDone_.notify_all();
    } else {
      WakeWorker();
    }
  }
  return index;
}

std::size_t TDigestPool::SubmitAll(std::vector<TRange> ranges) {
  std::lock_guard lock(mutex_);
  const std::size_t first = jobs_.size();
  for (TRange& range : ranges) {
    TJob& job = jobs_.emplace_back();
    job.Path = std::move(range.Path);
    job.Offset = range.Offset;
    job.Length = range.Length;
    job.Expected = range.Expected;
    job.LookFirst = range.LookFirst;
    if (stopping_) {
      job.Result.Error = "cancelled";
      job.Done = true;
      ++done_;
    }
  }
  if (stopping_)
    jobDone_.notify_all();
  else if (idle_ > 0 && jobs_.size() > next_)
    jobReady_.notify_all();  // each takes its share of what is queued
  return first;
}

void TDigestPool::OpenWithin(std::shared_ptr<const TDirectoryHandle> directory) {
  std::lock_guard lock(mutex_);
  directory_ = std::move(directory);
}

void TDigestPool::WakeWorker() {
  const std::size_t queued = jobs_.size() - next_;
  if (idle_ > 0 && (busy_ == 0 || queued >= kBatchJobs))
    jobReady_.notify_one();
}

bool TDigestPool::Finished(std::size_t index) const {
  std::lock_guard lock(mutex_);
  return index < jobs_.size() && jobs_[index].Done;
}

std::size_t TDigestPool::FinishedFrom(std::size_t index) const {
  std::lock_guard lock(mutex_);
  while (index < jobs_.size() && jobs_[index].Done)
    ++index;
  return index;
}

bool TDigestPool::WaitFor(std::size_t index, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  const TAwait await(*this, index);
  return jobDone_.wait_for(lock, timeout,
                           [&] { return index < jobs_.size() && jobs_[index].Done; });
}

bool TDigestPool::WaitAllFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  const TAwait await(*this, kAll);
  return jobDone_.wait_for(lock, timeout, [&] { return done_ == jobs_.size(); });
}

TDigestResult TDigestPool::Result(std::size_t index) {
  std::unique_lock lock(mutex_);
  {
    const TAwait await(*this, index);
    jobDone_.wait(lock, [&] { return index >= jobs_.size() || jobs_[index].Done; });
  }
  if (index >= jobs_.size()) {
    TDigestResult none;
    none.Error = "no such job";
    return none;
  }
  return jobs_[index].Result;
}

std::vector<TDigestResult> TDigestPool::Collect() {
  std::unique_lock lock(mutex_);
  {
    const TAwait await(*this, kAll);
    jobDone_.wait(lock, [&] { return done_ == jobs_.size(); });
  }
  std::vector<TDigestResult> results;
  results.reserve(jobs_.size());
  for (TJob& job : jobs_)
    results.push_back(std::move(job.Result));
  return results;
}

void TDigestPool::Cancel() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    cancelled_ = true;
  }
  jobReady_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable())
      thread.join();
  }
  // No worker is left: whatever none of them took ends here.
  {
    std::lock_guard lock(mutex_);
    for (; next_ < jobs_.size(); ++next_) {
      TJob& job = jobs_[next_];
      if (job.Done)
        continue;  // submitted after the stop: ended as cancelled at once
      job.Result.Error = "cancelled";
      job.Done = true;
      ++done_;
    }
  }
  jobDone_.notify_all();
}

void TDigestPool::Work() {
  std::vector<unsigned char> buffer;
  std::unique_ptr<TDigest> digest;  // one per worker: a context per part would cost more than
                                    // hashing a small part
  std::vector<TJob*> batch;
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    jobReady_.wait(lock, [&] { return stopping_ || next_ < jobs_.size(); });
    --idle_;
    if (stopping_)
      return;
    // A share of what is queued, so that the other workers have theirs: small jobs by the
    // batch, a large one alone.
    const std::size_t queued = jobs_.size() - next_;
    const std::size_t share = std::max<std::size_t>(1, queued / threads_.size());
    const std::shared_ptr<const TDirectoryHandle> directory = directory_;
    std::int64_t bytes = 0;
    batch.clear();
    while (next_ < jobs_.size() && batch.size() < std::min(share, kBatchJobs) &&
           bytes < kBatchBytes) {
      TJob& job = jobs_[next_++];
      bytes += job.Length < 0 ? kBatchBytes : job.Length;
      batch.push_back(&job);
    }
    ++busy_;
    // More queued than this worker took: another may start on it.
    WakeWorker();
    // The jobs stay where they are (deque growth at the end moves nothing) and only this
    // worker writes them until Done is set under the lock; what it reads was set before.
    lock.unlock();
    std::vector<TDigestResult> results(batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
      if (cancelled_.load(std::memory_order_relaxed)) {
        results[i].Error = "cancelled";
        continue;
      }
      try {
        if (buffer.empty())
          buffer.resize(kChunkSize);
        if (!digest)
          digest = std::make_unique<TDigest>(kind_);
        results[i] = Hash(*batch[i], directory.get(), buffer, *digest);
      } catch (const std::bad_alloc&) {
        results[i].Error = "out of memory";
        digest.reset();  // it may hold part of this job's bytes
      } catch (const std::exception& e) {
        results[i].Error = e.what();
        digest.reset();
      }
    }
    lock.lock();
    --busy_;
    for (std::size_t i = 0; i < batch.size(); ++i) {
      batch[i]->Result = std::move(results[i]);
      batch[i]->Done = true;
      ++done_;
    }
    // The waiter is woken only when what it waits for is there: a wake per batch would cost
    // more than the batch where the parts are small.
    if (waiting_ && (done_ == jobs_.size() || (awaited_ < jobs_.size() && jobs_[awaited_].Done)))
      jobDone_.notify_all();
  }
}

TDigestResult TDigestPool::Hash(const TJob& job, const TDirectoryHandle* directory,
                                std::vector<unsigned char>& buffer, TDigest& digest) {
  const std::int64_t offset = job.Offset;
  const std::int64_t length = job.Length;
  TDigestResult result;
  TPositionalFile file;
  const std::string_view name = directory != nullptr ? directory->NameOf(job.Path) : "";
  const int failed =
      job.LookFirst
          ? (name.empty() ? file.OpenRegular(job.Path) : file.OpenRegular(*directory, name))
          : (name.empty() ? file.Open(job.Path) : file.Open(*directory, name));
  if (failed != 0) {
    result.Error = file.ErrorText();
    return result;
  }
  result.Opened = file.Info().Id;
  if (job.Expected && file.Info().Id != *job.Expected) {
    result.Error = "replaced by another file";
    result.Replaced = true;
    return result;
  }
  std::int64_t position = offset;
  while (length < 0 || result.Bytes < length) {
    if (cancelled_.load(std::memory_order_relaxed)) {
      result.Error = "cancelled";
      break;
    }
    std::size_t want = buffer.size();
    if (length >= 0)
      want = static_cast<std::size_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(want), length - result.Bytes));
    const std::int64_t n = file.ReadAt(buffer.data(), want, position);
    if (n < 0) {
      result.Error = file.ErrorText();
      break;
    }
    if (n == 0) {
      if (length < 0)
        break;
      result.Error = "the file ended early";
      break;
    }
    digest.Update(buffer.data(), static_cast<std::size_t>(n));
    position += n;
    result.Bytes += n;
    bytesHashed_.fetch_add(n, std::memory_order_relaxed);
    // To the end: a short read past the size the file had when opened is its end, without
    // one more read to hear it (what matters for a set of many small parts).
    if (length < 0 && static_cast<std::size_t>(n) < want && position >= file.Info().Size)
      break;
  }
  if (!result.Error.empty()) {
    digest.Final();  // what was hashed of this job goes, so that the next starts clean
    return result;
  }
  result.Digest = digest.Final();
  result.Ok = true;
  return result;
}

}  // namespace fendro
