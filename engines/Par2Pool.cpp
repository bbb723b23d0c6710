/*
 * Runs submitted jobs on a fixed set of threads and lets the submitting thread wait in short
 * slices. Submit files a job's index in free_ or in its lane's queue, Work gets it through
 * TakeNext, runs it unlocked and records its end, and the waits watch for that through done_. The
 * entries and queues are guarded by mutex_. Cancel is final: it stops and joins the threads, and
 * later jobs end at once as cancelled.
 */
#include "Par2Pool.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Exceptions.h"
#include "MCommon.h"
#include "Threads.h"

namespace fendro {

TPar2Pool::TPar2Pool(unsigned workers) {
  if (workers == 0)
    workers = UsableCores();
  threads_.reserve(workers);
  try {
    for (unsigned i = 0; i < workers; ++i)
      threads_.emplace_back([this] { Work(); });
  } catch (...) {
    // The destructor does not run for a constructor that throws, and destroying a joinable
    // std::thread ends the program.
    Cancel();
    throw;
  }
}

TPar2Pool::~TPar2Pool() {
  Cancel();
}

std::size_t TPar2Pool::Submit(TJob job, int lane) {
  std::size_t index = 0;
  {
    std::lock_guard lock(mutex_);
    index = jobs_.size();
    TEntry& entry = jobs_.emplace_back();
    entry.Job = std::move(job);
    entry.Lane = lane;
    // No worker will take it any more, so it counts as ended here; otherwise a wait for all jobs
    // would not finish.
    if (stopping_) {
      entry.Done = true;
      entry.Error = "cancelled";
      ++ended_;
    } else if (lane == kNoLane) {
      free_.push_back(index);
    } else {
      const auto l = static_cast<std::size_t>(lane);
      if (lanes_.size() <= l)
        lanes_.resize(l + 1);
      // A lane with queued or running work is already listed or will be listed again by Work;
      // listing it twice would let two of its jobs run at once.
      if (lanes_[l].Queued.empty() && !lanes_[l].Busy)
        readyLanes_.push_back(lane);
      lanes_[l].Queued.push_back(index);
    }
  }
  ready_.notify_one();
  return index;
}

bool TPar2Pool::Finished(std::size_t index) const {
  std::lock_guard lock(mutex_);
  return index < jobs_.size() && jobs_[index].Done;
}

bool TPar2Pool::WaitAllFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  const std::size_t before = ended_;
  done_.wait_for(lock, timeout, [&] { return ended_ == jobs_.size() || ended_ != before; });
  return ended_ == jobs_.size();
}

bool TPar2Pool::Serving(const TPar2Serve& serve,
                        const std::function<bool(std::chrono::milliseconds slice)>& waitFor) {
  for (;;) {
    const bool done = waitFor(kWaitSlice);
    // serve is asked even after the last job ended, so a stop wins over completion.
    if (serve && serve()) {
      Cancel();
      return false;
    }
    if (done)
      return true;
  }
}

bool TPar2Pool::WaitAll(const TPar2Serve& serve) {
  return Serving(serve, [this](std::chrono::milliseconds slice) { return WaitAllFor(slice); });
}

bool TPar2Pool::WaitFor(const std::vector<std::size_t>& jobs, const TPar2Serve& serve) {
  std::size_t next = 0;
  return Serving(serve, [&](std::chrono::milliseconds slice) {
    std::unique_lock lock(mutex_);
    const auto ended = [&] {
      while (next < jobs.size() && jobs[next] < jobs_.size() && jobs_[jobs[next]].Done)
        ++next;
      return next == jobs.size();
    };
    done_.wait_for(lock, slice, ended);
    return next == jobs.size();
  });
}

std::string TPar2Pool::FirstError() const {
  std::lock_guard lock(mutex_);
  for (const TEntry& entry : jobs_) {
    if (entry.Done && !entry.Error.empty())
      return entry.Error;
  }
  return {};
}

std::string TPar2Pool::Error(std::size_t index) const {
  std::lock_guard lock(mutex_);
  return index < jobs_.size() ? jobs_[index].Error : std::string("no such job");
}

void TPar2Pool::Cancel() {
  {
    // Set under the lock, so a worker about to sleep on ready_ cannot miss it. The joins come
    // after its release, as running jobs need the lock to record their end.
    std::lock_guard lock(mutex_);
    stopping_ = true;
    cancelled_ = true;
  }
  ready_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable())
      thread.join();
  }
  {
    std::lock_guard lock(mutex_);
    for (TEntry& entry : jobs_) {
      if (!entry.Done) {
        entry.Done = true;
        entry.Error = "cancelled";
        ++ended_;
      }
    }
  }
  done_.notify_all();
}

bool TPar2Pool::TakeNext(std::size_t& index) {
  if (!free_.empty()) {
    index = free_.front();
    free_.pop_front();
    return true;
  }
  if (readyLanes_.empty())
    return false;
  TLane& lane = lanes_[static_cast<std::size_t>(readyLanes_.front())];
  // Work puts the lane back at the end of the list if it has more, which gives the lanes turns.
  readyLanes_.pop_front();
  index = lane.Queued.front();
  lane.Queued.pop_front();
  lane.Busy = true;
  return true;
}

void TPar2Pool::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    std::size_t next = 0;
    // The predicate has a side effect: when it succeeds without stopping_, the job is already out
    // of its queue and in next.
    ready_.wait(lock, [&] { return stopping_ || TakeNext(next); });
    if (stopping_)
      return;
    TEntry& entry = jobs_[next];
    entry.Started = true;
    // Only this worker touches the entry's job until Done is set under the lock; the deque
    // moves nothing when others are added at its end.
    TJob job = std::move(entry.Job);
    lock.unlock();
    std::string error;
    try {
      job(cancelled_);
    } catch (const std::exception& e) {
      error = e.what();
      if (error.empty())
        error = "failed";
    }
    job = nullptr;  // what it holds goes with the work, not with the pool
    lock.lock();
    entry.Done = true;
    entry.Error = std::move(error);
    // A job that returned early on cancellation must not pass for one that succeeded.
    if (entry.Error.empty() && cancelled_)
      entry.Error = "cancelled";
    ++ended_;
    if (entry.Lane != kNoLane) {
      // Looked up afresh, since Submit may have resized lanes_ while the job ran.
      TLane& lane = lanes_[static_cast<std::size_t>(entry.Lane)];
      lane.Busy = false;
      if (!lane.Queued.empty()) {
        readyLanes_.push_back(entry.Lane);
        ready_.notify_one();
      }
    }
    done_.notify_all();
  }
}

TSliceBuffer::TSliceBuffer(std::size_t bytes) : size_(bytes) {
  // 100 bytes become 128, and 0 still get one block of 64 below.
  const std::size_t rounded = (bytes + kAlignment - 1) / kAlignment * kAlignment;
  data_.reset(static_cast<unsigned char*>(
      ::operator new(std::max<std::size_t>(rounded, kAlignment), std::align_val_t(kAlignment))));
  Clear();
}

void TSliceBuffer::Clear() {
  // The rounding tail is cleared too, so loops over whole 64-byte blocks read zeros there.
  if (data_)
    std::memset(data_.get(), 0, (size_ + kAlignment - 1) / kAlignment * kAlignment);
}

void TSliceBuffer::TFree::operator()(unsigned char* p) const {
  ::operator delete(p, std::align_val_t(kAlignment));
}

}  // namespace fendro
