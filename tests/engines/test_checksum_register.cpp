// The checksum register against the bit-by-bit oracle, its worked values and its text.
#include <random>

#include "ChecksumRegister.h"
#include "MChecksum.h"
#include "test_support.h"

namespace fendro::test {
namespace {

// Every length to 1100 reaches each dispatch threshold of the fast paths with every tail.
TEST(ChecksumRegister, MatchesOracleForEveryLengthUpTo1100) {
  std::mt19937 gen(20240501);
  // The 16 spare bytes cover the largest offset: 13 + 1100 = 1113 bytes are needed and 1116 are
  // there.
  const Bytes pool = RandomBytes(1100 + 16, 7);
  for (std::size_t n = 0; n <= 1100; ++n) {
    // Starts 3 and 13 bytes into the pool make code that reads whole words meet unaligned data as
    // well.
    for (std::size_t offset : {std::size_t{0}, std::size_t{3}, std::size_t{13}}) {
      SCOPED_TRACE("length " + std::to_string(n) + " offset " + std::to_string(offset));
      const std::uint32_t initial = static_cast<std::uint32_t>(gen());
      const unsigned char* data = pool.data() + offset;
      const Bytes slice(data, data + n);
      const std::uint32_t expected = Oracle(slice, initial);
      ASSERT_EQ(UpdateChecksumRegister(initial, data, n), expected);
      // Both 16-bit routines start from the low half of initial. The oracle gets that same value
      // with a zero upper half, and the cast keeps the low 16 bits of its result.
      const auto crc = static_cast<std::uint16_t>(initial);
      ASSERT_EQ(UpdateCrc16(crc, data, n), static_cast<std::uint16_t>(Oracle(slice, crc)));
      ASSERT_EQ(UpdateCrc16Table(crc, data, n), static_cast<std::uint16_t>(Oracle(slice, crc)));
    }
  }
}

TEST(ChecksumRegister, MatchesOracleForLargeBuffers) {
  std::mt19937 gen(99);
  for (std::size_t n : {std::size_t{1024}, std::size_t{4095}, std::size_t{65536 + 17},
                        std::size_t{(1u << 20) + 63}}) {
    SCOPED_TRACE("length " + std::to_string(n));
    const Bytes data = RandomBytes(n, static_cast<std::uint32_t>(n));
    const std::uint32_t initial = static_cast<std::uint32_t>(gen());
    EXPECT_EQ(UpdateChecksumRegister(initial, data.data(), n), Oracle(data, initial));
  }
}

TEST(ChecksumRegister, DependsOnlyOnTheByteSequence) {
  const Bytes data = RandomBytes(5000, 3);
  const std::uint32_t whole = Oracle(data);
  // A cut at 0 makes the first call empty, which must hand the register back unchanged; 4999
  // leaves one byte for the second call.
  for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{63},
                          std::size_t{1024}, std::size_t{4999}}) {
    std::uint32_t v = UpdateChecksumRegister(0, data.data(), cut);
    // The first result is the second call's start value, so the 32-bit register must carry all the
    // state between calls.
    v = UpdateChecksumRegister(v, data.data() + cut, data.size() - cut);
    EXPECT_EQ(v, whole) << "cut at " << cut;
  }
}

struct WorkedValue {
  const char* text;
  std::uint32_t value;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of WorkedValue.
void PrintTo(const WorkedValue& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class WorkedValues : public ::testing::TestWithParam<WorkedValue> {};

TEST_P(WorkedValues, OracleAndRegisterAgree) {
  const Bytes data = TextBytes(GetParam().text);
  EXPECT_EQ(Oracle(data), GetParam().value);
  EXPECT_EQ(UpdateChecksumRegister(0, data.data(), data.size()), GetParam().value);
  // A new TChecksum must hold Value 0: the empty text runs no UpdateByte at all and still expects
  // 0.
  TChecksum sum;
  for (const unsigned char b : data)
    sum.UpdateByte(b);
  EXPECT_EQ(static_cast<std::uint32_t>(sum.Value), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Texts, WorkedValues,
                         ::testing::Values(WorkedValue{"", 0}, WorkedValue{"a", 0x00067C87},
                                           WorkedValue{"abc", 0x7D759DD6},
                                           WorkedValue{"123456789", 0x8D9A31C3}),
                         [](const auto& i) { return CaseName(i.index, i.param.text); });

TEST(ChecksumRegister, ZeroBytesKeepZero) {
  const Bytes zeros(5000, 0);
  EXPECT_EQ(UpdateChecksumRegister(0, zeros.data(), zeros.size()), 0u);
  EXPECT_EQ(Oracle(zeros), 0u);
}

TEST(ChecksumRegister, LowHalfIsCrc16Xmodem) {
  const Bytes digits = TextBytes("123456789");
  // 0x31C3 is the low half of the worked value 0x8D9A31C3 for the same digits, which ties the
  // 16-bit routines to the full register.
  EXPECT_EQ(UpdateCrc16(0, digits.data(), digits.size()), 0x31C3);
  EXPECT_EQ(UpdateCrc16Table(0, digits.data(), digits.size()), 0x31C3);
}

TEST(ChecksumText, EightUpperCaseHexDigits) {
  EXPECT_EQ(ChecksumText(0), "00000000");
  EXPECT_EQ(ChecksumText(0x00067C87), "00067C87");
  EXPECT_EQ(ChecksumText(0x7D759DD6), "7D759DD6");
  // The top bit makes this argument negative; the text must show its 32 bits as unsigned, without
  // a minus sign.
  EXPECT_EQ(ChecksumText(static_cast<std::int32_t>(0x8D9A31C3u)), "8D9A31C3");
  EXPECT_EQ(ChecksumText(-1), "FFFFFFFF");
  EXPECT_EQ(ChecksumText(INT32_MIN), "80000000");
  EXPECT_EQ(ChecksumText(0xABCDEF), "00ABCDEF");
}

TEST(UpdateBlock, FeedsAtMost1024AndNothingForCountsBelowOne) {
  const Bytes random = RandomBytes(TChecksum::kBlockSize, 11);
  TChecksum::TBlock block{};
  std::copy(random.begin(), random.end(), block.begin());
  // The start is nonzero so that a count that feeds nothing must leave Value as it was; from zero,
  // a wrong reset would go unnoticed.
  const std::uint32_t start = 0x12345678;

  struct Case {
    std::int32_t count;
    std::size_t fed;
  };
  // Counts on both sides of each limit: 2000 is cut to 1024, 1023 is taken as it is, and negative
  // counts must not turn into huge unsigned lengths.
  for (const Case c : {Case{2000, 1024}, Case{1024, 1024}, Case{1023, 1023}, Case{1, 1}, Case{0, 0},
                       Case{-5, 0}, Case{INT32_MIN, 0}}) {
    SCOPED_TRACE("count " + std::to_string(c.count));
    TChecksum sum;
    sum.Value = static_cast<std::int32_t>(start);
    sum.UpdateBlock(block, c.count);
    const Bytes fed(random.begin(), random.begin() + static_cast<std::ptrdiff_t>(c.fed));
    EXPECT_EQ(static_cast<std::uint32_t>(sum.Value), Oracle(fed, start));
  }
}

}  // namespace
}  // namespace fendro::test
