// The worker threads beneath the PAR2 runs: they hash parts, check packets and multiply slices,
// pure computation over files they read through their own descriptors and memory the run
// hands them, touching no engine field, no window and no hook. The run keeps serving its
// window between short waits (Par2Serve), cancels at an abort, and the destructor joins every
// worker, so a pool held by a run is gone when the run returns.
//
// A job may name a lane: jobs of one lane never run at once and start in the order they were
// submitted (the lane owns some memory, a range of the recovery slices). Jobs without a lane
// run in any order.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fendro {

// Called by a run between its waits and between its blocks of I/O (a few hundred times a
// second): serves the caller's window; true asks the run to stop.
using TPar2Serve = std::function<bool()>;

class TPar2Pool {
 public:
  // A job reads `cancelled` between its chunks and returns early when it is set. It reports
  // failure by raising; the text becomes the job's error.
  using TJob = std::function<void(const std::atomic<bool>& cancelled)>;
  static constexpr int kNoLane = -1;

  // workers 0: one per processor core.
  explicit TPar2Pool(unsigned workers = 0);
  ~TPar2Pool();
  TPar2Pool(const TPar2Pool&) = delete;
  TPar2Pool& operator=(const TPar2Pool&) = delete;

  unsigned Workers() const { return static_cast<unsigned>(threads_.size()); }

  // Queues a job; returns its index, 0, 1, 2, ... in the order of submission.
  std::size_t Submit(TJob job, int lane = kNoLane);
  bool Finished(std::size_t index) const;
  // Waits at most timeout for some job to end; true when every submitted job has ended.
  bool WaitAllFor(std::chrono::milliseconds timeout);
  // Waits for every job, calling serve after each wait of kWaitSlice; false when serve
  // asked to stop (the pool is then cancelled).
  bool WaitAll(const TPar2Serve& serve);
  // The same for the jobs listed only.
  bool WaitFor(const std::vector<std::size_t>& jobs, const TPar2Serve& serve);
  // The first error of an ended job, in submission order; empty when none failed.
  std::string FirstError() const;
  std::string Error(std::size_t index) const;

  // Bytes the jobs have processed: a progress figure, readable at any time.
  std::atomic<std::int64_t>& Bytes() { return bytes_; }

  // Queued jobs end unrun, running ones stop at their next chunk; returns when every worker
  // has stopped.
  void Cancel();
  bool Cancelled() const { return cancelled_.load(); }

 private:
  // The pool's one wait: waitFor(kWaitSlice) again and again, serve after each look, until
  // waitFor says done (true) or serve asks to stop (false, the pool cancelled).
  bool Serving(const TPar2Serve& serve,
               const std::function<bool(std::chrono::milliseconds slice)>& waitFor);

  struct TEntry {
    TJob Job;
    int Lane = kNoLane;
    bool Started = false;
    bool Done = false;
    std::string Error;
  };

  struct TLane {
    std::deque<std::size_t> Queued;
    bool Busy = false;
  };

  void Work();
  // Takes the next job that may start: lane-free jobs first, then the lanes' in turn.
  bool TakeNext(std::size_t& index);

  mutable std::mutex mutex_;
  std::condition_variable ready_;  // a job was queued or a lane freed, or the pool stops
  std::condition_variable done_;   // a job ended
  std::deque<TEntry> jobs_;        // every job ever submitted; deque keeps them in place
  std::deque<std::size_t> free_;   // queued jobs without a lane
  std::vector<TLane> lanes_;       // by lane number
  std::deque<int> readyLanes_;     // lanes with a queued job and no running one
  std::size_t ended_ = 0;
  bool stopping_ = false;
  std::atomic<bool> cancelled_{false};
  std::atomic<std::int64_t> bytes_{0};
  std::vector<std::thread> threads_;
};

// Memory for slices: aligned for the field's vector loops, zero-filled.
class TSliceBuffer {
 public:
  TSliceBuffer() = default;
  explicit TSliceBuffer(std::size_t bytes);
  unsigned char* Data() { return data_.get(); }
  const unsigned char* Data() const { return data_.get(); }
  std::size_t Size() const { return size_; }
  void Clear();

  static constexpr std::size_t kAlignment = 64;

 private:
  struct TFree {
    void operator()(unsigned char* p) const;
  };
  std::unique_ptr<unsigned char[], TFree> data_;
  std::size_t size_ = 0;
};

}  // namespace fendro
