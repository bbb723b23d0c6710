// The digest workers: results in submission order whatever the finishing order, ranges,
// failures, cancellation mid-run, and every worker gone when the pool is.
#ifndef _WIN32
#include <sched.h>
#include <sys/stat.h>
#endif

#include <chrono>
#include <thread>

#include "DigestPool.h"
#include "Exceptions.h"
#include "Files.h"
#include "test_support.h"

namespace fendro::test {
namespace {

std::string Str(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

// A joined thread's entry can outlive the join by a moment: the count it settles at.
int SettledThreadCount(int expected) {
  int n = ThreadCount();
  for (int i = 0; i < 200 && n != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    n = ThreadCount();
  }
  return n;
}

class DigestPoolWorkers : public EngineTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(DigestPoolWorkers, RangesInSubmissionOrder) {
  // Ranges of very different lengths, so that later jobs end before earlier ones.
  const Bytes data = RandomBytes(3 * 1024 * 1024 + 17, 5);
  WriteFile(dir / "src", data);
  struct Range {
    std::int64_t offset, length;
  };
  std::vector<Range> ranges;
  for (int i = 0; i < 40; ++i) {
    const std::int64_t length = i % 3 == 0 ? 1024 * 1024 + i : i * 1000;
    ranges.push_back({(i * 7919) % 1024, length});
  }
  ranges.push_back({static_cast<std::int64_t>(data.size()), 0});  // empty, at the end
  TDigestPool pool(dkSha256, GetParam());
  EXPECT_EQ(pool.Workers(), GetParam());
  std::int64_t total = 0;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    EXPECT_EQ(pool.Submit(dir / "src", ranges[i].offset, ranges[i].length), i);
    total += ranges[i].length;
  }
  pool.Submit(dir / "src", 0, -1);  // to the end
  total += static_cast<std::int64_t>(data.size());
  // Polled as an engine would, between its own blocks.
  while (!pool.WaitAllFor(std::chrono::milliseconds(1))) {
  }
  const std::vector<TDigestResult> results = pool.Collect();
  ASSERT_EQ(results.size(), ranges.size() + 1);
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const std::string expected =
        DigestOf(dkSha256, Str(data).substr(static_cast<std::size_t>(ranges[i].offset),
                                            static_cast<std::size_t>(ranges[i].length)));
    EXPECT_TRUE(results[i].Ok) << i << " " << results[i].Error;
    EXPECT_EQ(results[i].Digest, expected) << i;
    EXPECT_EQ(results[i].Bytes, ranges[i].length);
  }
  EXPECT_EQ(results.back().Digest, DigestOf(dkSha256, Str(data)));
  EXPECT_EQ(pool.BytesHashed(), total);
}

INSTANTIATE_TEST_SUITE_P(Counts, DigestPoolWorkers, ::testing::Values(1U, 2U, 7U));

TEST_F(EngineTest, DigestPoolFailuresAreResultsNotExceptions) {
  WriteFile(dir / "short", TextBytes("12345"));
  TDigestPool pool(dkCrc32, 2);
  const std::size_t absent = pool.Submit(dir / "absent", 0, -1);
  const std::size_t early = pool.Submit(dir / "short", 2, 10);
  const std::size_t directory = pool.Submit(dir.Path(), 0, -1);
  const std::size_t good = pool.Submit(dir / "short", 1, 4);
  // The file at the path is not the one the caller found there.
  WriteFile(dir / "other", TextBytes("12345"));
  const std::size_t replaced =
      pool.Submit(dir / "short", 0, -1, RegularFileInfo(dir / "other")->Id);
#ifndef _WIN32
  // A FIFO in a part's place: a blocking open would wait for a writer for ever, and so would
  // the run that cancels and joins its workers.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::size_t fifo = pool.Submit(dir / "fifo", 0, -1);
  EXPECT_EQ(pool.Result(fifo).Error, kNotRegularFile);
#endif
  EXPECT_FALSE(pool.Result(absent).Ok);
  EXPECT_EQ(pool.Result(absent).Error, "File not found");
  EXPECT_FALSE(pool.Result(early).Ok);
  EXPECT_EQ(pool.Result(early).Bytes, 3);
  EXPECT_FALSE(pool.Result(directory).Ok);
  EXPECT_FALSE(pool.Result(directory).Error.empty());
  EXPECT_TRUE(pool.Result(good).Ok);
  EXPECT_EQ(pool.Result(good).Digest, DigestOf(dkCrc32, "2345"));
  EXPECT_FALSE(pool.Result(replaced).Ok);
  EXPECT_TRUE(pool.Result(replaced).Replaced);
}

TEST_F(EngineTest, DigestPoolCancelStopsRunningAndQueuedJobsAndJoins) {
  const Bytes data = RandomBytes(8 * 1024 * 1024, 6);
  WriteFile(dir / "big", data);
  const std::string whole = DigestOf(dkSha256, Str(data));
  const int threadsBefore = SettledThreadCount(1);
  {
    TDigestPool pool(dkSha256, 3);
    EXPECT_EQ(ThreadCount(), threadsBefore + 3);
    for (int i = 0; i < 60; ++i)
      pool.Submit(dir / "big", 0, -1);
    pool.WaitFor(0, std::chrono::seconds(10));
    pool.Cancel();
    EXPECT_TRUE(pool.Cancelled());
    EXPECT_EQ(SettledThreadCount(threadsBefore), threadsBefore);
    int cancelled = 0;
    for (std::size_t i = 0; i < 60; ++i) {
      ASSERT_TRUE(pool.Finished(i));
      const TDigestResult r = pool.Result(i);
      if (r.Ok) {
        EXPECT_EQ(r.Digest, whole);  // an ended job keeps its true result
      } else {
        EXPECT_EQ(r.Error, "cancelled");
        ++cancelled;
      }
    }
    EXPECT_GT(cancelled, 0);
    EXPECT_LT(pool.BytesHashed(), 60LL * static_cast<std::int64_t>(data.size()));
    // A job submitted after the stop ends at once, unhashed.
    const std::size_t late = pool.Submit(dir / "big", 0, -1);
    EXPECT_TRUE(pool.Finished(late));
    EXPECT_EQ(pool.Result(late).Error, "cancelled");
    EXPECT_EQ(pool.Collect().size(), 61U);
  }
  // The destructor of a busy pool cancels and joins as well.
  {
    TDigestPool pool(dkMd5, 4);
    for (int i = 0; i < 20; ++i)
      pool.Submit(dir / "big", 0, -1);
  }
  EXPECT_EQ(SettledThreadCount(threadsBefore), threadsBefore);
}

#ifndef _WIN32
// "One per core" counts the cores the process may run on (taskset, a container's cpuset),
// not the machine's.
TEST_F(EngineTest, DigestPoolOfDefaultSizeHasAWorkerPerUsableCore) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 3)
    GTEST_SKIP() << "two usable cores of three or more are needed to tell them apart";
  cpu_set_t two;
  CPU_ZERO(&two);
  for (std::size_t cpu = 0; CPU_COUNT(&two) < 2; ++cpu) {
    if (CPU_ISSET(cpu, &all))
      CPU_SET(cpu, &two);
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  struct Restore {
    const cpu_set_t& mask;
    ~Restore() { sched_setaffinity(0, sizeof mask, &mask); }
  } restore{all};
  const int threadsBefore = SettledThreadCount(1);
  TDigestPool pool(dkMd5, 0);
  EXPECT_EQ(ThreadCount(), threadsBefore + 2);
}
#endif

TEST_F(EngineTest, DigestPoolSubmitWhileWorkersRun) {
  const Bytes data = RandomBytes(200000, 7);
  WriteFile(dir / "src", data);
  TDigestPool pool(dkMd5, 4);
  std::vector<std::size_t> indexes;
  for (int i = 0; i < 200; ++i) {
    indexes.push_back(pool.Submit(dir / "src", i, 100000));
    if (i % 10 == 0)
      pool.WaitAllFor(std::chrono::milliseconds(0));
  }
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    const TDigestResult r = pool.Result(indexes[i]);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(r.Digest, DigestOf(dkMd5, Str(data).substr(i, 100000))) << i;
  }
}

}  // namespace
}  // namespace fendro::test
