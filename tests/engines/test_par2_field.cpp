// PAR2's field and code: gf-complete's arithmetic against a plain shift-and-add multiply over
// 0x1100B, the input constants the format lists, and the choice of recovery slices that
// passes over a singular one.
#include <gtest/gtest.h>

#include <cstring>
#include <latch>
#include <thread>
#include <vector>

#include "Par2Codec.h"
#include "Par2Field.h"
#include "Par2Pool.h"
#include "test_support.h"

namespace fendro::test {
namespace {

std::uint16_t ReferenceMultiply(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (; b != 0; b >>= 1) {
    if ((b & 1) != 0)
      product ^= a;
    a <<= 1;
    if ((a & 0x10000) != 0)
      a ^= 0x1100B;
  }
  return static_cast<std::uint16_t>(product);
}

TEST(Par2Field, MultiplyIsThatOfPar2Polynomial) {
  for (std::uint32_t a = 0; a < 65536; a += 251) {
    for (std::uint32_t b = 0; b < 65536; b += 257)
      ASSERT_EQ(Gf16Multiply(static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b)),
                ReferenceMultiply(a, b))
          << a << " * " << b;
  }
  EXPECT_EQ(Gf16Multiply(0x8000, 2), 0x100B);  // x^16 reduced by the polynomial
  for (const std::uint16_t a : std::vector<std::uint16_t>{1, 2, 0x100B, 0xFFFF, 12345})
    EXPECT_EQ(Gf16Multiply(a, Gf16Inverse(a)), 1) << a;
  EXPECT_EQ(Gf16Power(2, 65535), 1);
  EXPECT_EQ(Gf16Power(2, 16), 0x100B);
}

// The region routine keeps the words where they are (no alternative layout) and adds into
// its destination, at every alignment the callers use and with a tail of odd words.
TEST(Par2Field, RegionMultiplyAddsWordByWord) {
  const Bytes source = RandomBytes(4096 + 64, 7);
  for (const std::size_t offset : {0U, 2U, 6U, 16U, 34U}) {
    for (const std::size_t bytes : {2U, 30U, 1000U, 4096U}) {
      TSliceBuffer src(bytes + 64);
      TSliceBuffer dest(bytes + 64);
      std::memcpy(src.Data() + offset, source.data(), bytes);
      std::memcpy(dest.Data() + offset, source.data() + 64, bytes);
      Gf16MultiplyAdd(0x1234, src.Data() + offset, dest.Data() + offset, bytes);
      for (std::size_t w = 0; w < bytes / 2; ++w) {
        const auto s = static_cast<std::uint16_t>(source[2 * w] | source[2 * w + 1] << 8);
        const auto d = static_cast<std::uint16_t>(source[64 + 2 * w] | source[64 + 2 * w + 1] << 8);
        const std::uint16_t want = d ^ ReferenceMultiply(s, 0x1234);
        std::uint16_t got = 0;
        std::memcpy(&got, dest.Data() + offset + 2 * w, 2);
        ASSERT_EQ(got, want) << "offset " << offset << ", bytes " << bytes << ", word " << w;
      }
    }
  }
}

// The workers share one field: products made by many threads at once, each with its own
// factors, are those of one thread. A method that kept its tables in the field would mix
// the threads' factors.
TEST(Par2Field, ThreadsShareTheField) {
  constexpr unsigned kThreads = 8;
  constexpr std::size_t kBytes = 64 * 1024;
  const Bytes source = RandomBytes(kBytes, 11);
  std::vector<TSliceBuffer> dest;
  for (unsigned t = 0; t < kThreads; ++t)
    dest.emplace_back(kBytes);
  const auto factor = [](unsigned t, unsigned round) {
    return static_cast<std::uint16_t>(0x1001 * (t + 1) + 77 * round);
  };
  constexpr unsigned kRounds = 16;
  {
    std::latch start(kThreads);
    std::vector<std::jthread> threads;
    for (unsigned t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        for (unsigned round = 0; round < kRounds; ++round)
          Gf16MultiplyAdd(factor(t, round), source.data(), dest[t].Data(), kBytes);
      });
    }
  }
  for (unsigned t = 0; t < kThreads; ++t) {
    std::uint16_t sum = 0;  // the factors summed: the product distributes over them
    for (unsigned round = 0; round < kRounds; ++round)
      sum ^= factor(t, round);
    for (std::size_t w = 0; w < kBytes / 2; ++w) {
      const auto s = static_cast<std::uint16_t>(source[2 * w] | source[2 * w + 1] << 8);
      std::uint16_t got = 0;
      std::memcpy(&got, dest[t].Data() + 2 * w, 2);
      ASSERT_EQ(got, ReferenceMultiply(s, sum)) << "thread " << t << ", word " << w;
    }
  }
}

TEST(Par2Field, InputConstantsAreTheFormatsOwn) {
  const std::vector<std::uint16_t> first = {2,    4,     16,   128,   256,  2048,
                                            8192, 16384, 4107, 32856, 17132};
  for (std::uint32_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(Par2InputConstant(i), first[i]) << i;
  // Every one of order 65535, so all distinct.
  std::vector<bool> seen(65536);
  for (std::uint32_t i = 0; i < kPar2MaxInputSlices; ++i) {
    const std::uint16_t c = Par2InputConstant(i);
    ASSERT_FALSE(seen[c]) << i;
    seen[c] = true;
  }
}

// Input slices 0 and 3 have constants 2^1 and 2^7: raised to 21845 = 65535 / 3 they agree,
// so exponents 0 and 21845 give two equal rows.
TEST(Par2Codec, SolvePassesOverSingularChoices) {
  ASSERT_EQ(Gf16Power(Par2InputConstant(0), 21845), Gf16Power(Par2InputConstant(3), 21845));
  EXPECT_FALSE(SolvePar2({0, 3}, {0, 21845}).has_value());
  const std::optional<TPar2Solution> solution = SolvePar2({0, 3}, {0, 21845, 5});
  ASSERT_TRUE(solution.has_value());
  EXPECT_EQ(solution->Exponents, (std::vector<std::uint32_t>{0, 5}));
  // inv * A = I for the rows chosen.
  for (std::size_t j = 0; j < 2; ++j) {
    for (std::size_t c = 0; c < 2; ++c) {
      std::uint16_t sum = 0;
      for (std::size_t r = 0; r < 2; ++r)
        sum ^= Gf16Multiply(solution->Inverse[j][r],
                            Gf16Power(Par2InputConstant(c == 0 ? 0 : 3), solution->Exponents[r]));
      EXPECT_EQ(sum, j == c ? 1 : 0);
    }
  }
  EXPECT_FALSE(SolvePar2({1, 2, 4}, {0, 1}).has_value());
}

TEST(Par2Codec, LanesCoverTheRangeOnAlignedBoundaries) {
  for (const auto& [begin, end, lanes] :
       std::vector<std::tuple<std::uint64_t, std::uint64_t, unsigned>>{
           {0, 100, 4}, {0, 1 << 20, 4}, {1 << 20, (1 << 20) + 999996, 7}, {0, 4, 15}}) {
    const auto ranges = SplitLanes(begin, end, lanes, 64 * 1024);
    ASSERT_FALSE(ranges.empty());
    EXPECT_LE(ranges.size(), lanes);
    EXPECT_EQ(ranges.front().first, begin);
    EXPECT_EQ(ranges.back().second, end);
    for (std::size_t i = 0; i + 1 < ranges.size(); ++i) {
      EXPECT_EQ(ranges[i].second, ranges[i + 1].first);
      EXPECT_EQ((ranges[i].second - begin) % 64, 0U);
    }
  }
}

}  // namespace
}  // namespace fendro::test
