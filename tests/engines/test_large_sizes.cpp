// Sizes are 64-bit: a sparse part beyond 4 GiB is measured exactly, and a sum that leaves
// the 64-bit range raises "Integer overflow" out of the analysis.
#include <cstdint>
#include <filesystem>
#include <limits>

#include "Exceptions.h"
#include "MChecksum.h"
#include "MJoin.h"
#include "MUtil.h"
#ifndef _WIN32
#include "fake_system_calls.h"
#endif
#include "test_support.h"

namespace fendro::test {
namespace {

class LargeSizes : public EngineTest {
 protected:
  const std::string base = dir / "big.img";
};

TEST_F(LargeSizes, SparsePartBeyond4GiBIsCountedExactly) {
  const std::int64_t big = (std::int64_t{5} << 30) + 3;
  WriteSet(base, {{}, RandomBytes(10, 1)});
  std::filesystem::resize_file(PartName(base, 1), static_cast<std::uintmax_t>(big));
  EXPECT_EQ(FileSizeByName(PartName(base, 1)), big);

  TJoiner joiner;
  joiner.SetSplitFileName(base + ".001");
  EXPECT_FALSE(joiner.HasError);
  EXPECT_EQ(joiner.FirstPartSize, big);
  EXPECT_EQ(joiner.TotalSize, big + 10);
  EXPECT_EQ(joiner.PartCount, 2);

  TChecksum sum;
  sum.SetFileName(base + ".001");
  EXPECT_EQ(sum.TotalSize, big + 10);
  EXPECT_EQ(sum.FileCount, 2);
}

// Sizes no disk holds, reported through the POSIX system-call seam.
#ifndef _WIN32
TEST_F(LargeSizes, SumBeyondInt64RaisesOutOfChecksumAnalysis) {
  WriteSet(base, {TextBytes("a"), TextBytes("b")});
  FaultyCalls calls;
  calls.reportedSizes[PartName(base, 1)] = std::numeric_limits<off_t>::max();
  ScopedCalls scope(calls);

  TChecksum sum;
  try {
    sum.SetFileName(base + ".001");
    ADD_FAILURE() << "no overflow";
  } catch (const EIntOverflow& e) {
    EXPECT_EQ(e.Message(), "Integer overflow");
  }
  EXPECT_EQ(sum.FileName, base + ".001");
  EXPECT_EQ(sum.BaseName, base);
  EXPECT_EQ(sum.FileDir, dir.Path());
  EXPECT_TRUE(sum.IsSplitSet);
  EXPECT_EQ(sum.TotalSize, 0);
  EXPECT_EQ(sum.FileCount, 0);
  // The run sees the same overflow: it fails, raising nothing.
  sum.Calculate();
  EXPECT_EQ(sum.Value, 0);
  EXPECT_EQ(sum.ErrorMessage, "Integer overflow");
  EXPECT_EQ(sum.Outcome.Result, rrFailed);

  // The largest sum itself is no overflow.
  std::filesystem::remove(PartName(base, 2));
  sum.SetFileName(base + ".001");
  EXPECT_EQ(sum.TotalSize, INT64_MAX);
}

TEST_F(LargeSizes, SumBeyondInt64RaisesOutOfJoinerAnalysis) {
  WriteSet(dir / "small", {TextBytes("xyz")});
  WriteSet(base, {TextBytes("a"), TextBytes("b")});
  TJoiner joiner;
  joiner.SetSplitFileName(dir / "small.001");

  FaultyCalls calls;
  calls.reportedSizes[PartName(base, 2)] = std::numeric_limits<off_t>::max();
  ScopedCalls scope(calls);
  try {
    joiner.SetSplitFileName(base + ".001");
    ADD_FAILURE() << "no overflow";
  } catch (const EIntOverflow& e) {
    EXPECT_EQ(e.Message(), "Integer overflow");
  }
  EXPECT_EQ(joiner.BaseName, "big.img");
  EXPECT_EQ(joiner.OutputFileName, base);
  EXPECT_EQ(joiner.TotalSize, 0);
  EXPECT_EQ(joiner.PartCount, 1);      // from the earlier analysis
  EXPECT_EQ(joiner.FirstPartSize, 3);  // likewise
}
#endif

}  // namespace
}  // namespace fendro::test
