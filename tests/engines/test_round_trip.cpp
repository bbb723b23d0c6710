// Split, join and checksum together: every set reproduces its source, and the file, the
// set and the joined file all have the source's checksum.
#include <cstdlib>
#include <filesystem>

#include "MChecksum.h"
#include "MJoin.h"
#include "MSplit.h"
#include "test_support.h"

namespace fendro::test {
namespace {

// The size and the part size together form the test's name, so each pair may stand only once in
// the list below: gtest refuses two cases of the same name.
struct SizeCase {
  std::int64_t size;
  std::int32_t partSize;  // blocks of 1024 bytes
};

void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.size << " bytes by " << c.partSize;
}

std::string SizeName(const ::testing::TestParamInfo<SizeCase>& info) {
  return std::to_string(info.param.size) + "_bytes_by_" + std::to_string(info.param.partSize);
}

// Runs a fresh TChecksum on one path. A failure is only recorded here, so the caller still gets a
// value and goes on to compare it. Given the first part of a set, it is expected to return the
// value of the whole set.
std::int32_t ChecksumOf(const std::string& path) {
  TChecksum sum;
  sum.SetFileName(path);
  sum.Calculate();
  EXPECT_FALSE(sum.HasError) << sum.ErrorMessage;
  return sum.Value;
}

class RoundTrip : public EngineTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(RoundTrip, SplitJoinAndChecksumReproduceSource) {
  const auto [size, partSize] = GetParam();
  const Bytes source =
      RandomBytes(static_cast<std::size_t>(size), static_cast<std::uint32_t>(size));
  // Three directories keep the steps apart: the count of files in parts sees nothing but the
  // split's output, and the join finds no source in out that already holds the plain name.
  std::filesystem::create_directory(dir / "src");
  std::filesystem::create_directory(dir / "parts");
  std::filesystem::create_directory(dir / "out");
  const std::string sourcePath = dir / "src/data.bin";
  WriteFile(sourcePath, source);

  TFileSplitter splitter;
  splitter.SetFileName(sourcePath);
  splitter.SetOutputDir(dir / "parts/");
  splitter.SetPartSize(partSize);
  splitter.Split();
  EXPECT_FALSE(splitter.Aborted);
  EXPECT_TRUE(messages.empty());

  // Computed from the layout: full parts of S bytes, the rest in the last one.
  const std::int64_t s = std::int64_t{partSize} * 1024;
  // Rounds up, so that a rest gets a part of its own: 1025 bytes by 1024 give (1025 + 1023) / 1024
  // = 2 parts, and 2048 bytes also give 2. An empty source still makes one part, which is empty.
  const std::int64_t count = size == 0 ? 1 : (size + s - 1) / s;
  const std::string base = dir / "parts/data.bin";
  for (std::int64_t k = 1; k <= count; ++k) {
    const std::string name = PartName(base, static_cast<int>(k));
    ASSERT_TRUE(Exists(name)) << name;
    // For 3000 bytes by 2 blocks, s is 2048: part 1 has 2048 bytes and part 2 has min(2048, 3000 -
    // 2048) = 952.
    const std::int64_t expected = std::min(s, size - (k - 1) * s);
    const Bytes part = ReadFile(name);
    // Must stop the test on a mismatch: the comparison below reads as many bytes of the source as
    // the part has, and a part too long would take it past the source's end.
    ASSERT_EQ(static_cast<std::int64_t>(part.size()), expected) << name;
    ASSERT_TRUE(std::equal(part.begin(), part.end(),
                           source.begin() + static_cast<std::ptrdiff_t>((k - 1) * s)))
        << name;
  }
  EXPECT_FALSE(Exists(PartName(base, static_cast<int>(count + 1))));
  // The parts and their checksum file, nothing else.
  EXPECT_TRUE(Exists(base + ".sha256"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "parts"),
                          std::filesystem::directory_iterator()),
            count + 1);

  TJoiner joiner;
  joiner.SetSplitFileName(PartName(base, 1));
  // Naming the first part is enough to find the set: the counts, the sizes and the output name are
  // checked before Join runs.
  EXPECT_FALSE(joiner.HasError) << joiner.ErrorMessage;
  EXPECT_EQ(joiner.PartCount, count);
  EXPECT_EQ(joiner.TotalSize, size);
  EXPECT_EQ(joiner.FirstPartSize, std::min(s, size));
  joiner.SetOutputDir(dir / "out");
  EXPECT_EQ(joiner.OutputFileName, dir / "out/data.bin");
  joiner.Join();
  EXPECT_FALSE(joiner.HasError) << joiner.ErrorMessage;
  EXPECT_TRUE(ReadFile(dir / "out/data.bin") == source);

  // Taken from the bytes in memory, so an error shared by the split and the join can't hide in it.
  const std::int32_t expected = OracleValue(source);
  EXPECT_EQ(ChecksumOf(sourcePath), expected);
  EXPECT_EQ(ChecksumOf(PartName(base, 1)), expected);
  EXPECT_EQ(ChecksumOf(dir / "out/data.bin"), expected);
}

// The sizes sit on both sides of a part's limit: 6144 bytes by 2048 fill three parts, and 6143
// leave the last one byte short. The last case makes 1001 parts, which takes the numbers past
// three digits.
INSTANTIATE_TEST_SUITE_P(Sizes, RoundTrip,
                         ::testing::Values(SizeCase{0, 1}, SizeCase{1, 1}, SizeCase{1023, 1},
                                           SizeCase{1024, 1}, SizeCase{1025, 1}, SizeCase{2048, 1},
                                           SizeCase{3000, 2}, SizeCase{3 * 2 * 1024, 2},
                                           SizeCase{3 * 2 * 1024 - 1, 2}, SizeCase{5000, 1400},
                                           SizeCase{1400 * 1024, 1400},
                                           SizeCase{700 * 1024 + 17, 300},
                                           SizeCase{1000 * 1024 + 1, 1}),
                         SizeName);

// The part size is in bytes here, not in blocks of 1024, so a set can have parts that
// TFileSplitter's block sizes can't give, such as 1000 bytes.
struct GnuCase {
  std::size_t size;
  std::size_t bytesPerPart;
};

void PrintTo(const GnuCase& c, std::ostream* os) {
  *os << c.size << " bytes by " << c.bytesPerPart;
}

class GnuSplitSets : public EngineTest, public ::testing::WithParamInterface<GnuCase> {};

TEST_P(GnuSplitSets, JoinAndChecksumEqualSource) {
#ifdef _WIN32
  GTEST_SKIP() << "GNU split is not there to make the sets on Windows";
#endif
  const auto [size, bytes] = GetParam();
  const Bytes source = RandomBytes(size, static_cast<std::uint32_t>(size + bytes));
  const std::string src = dir / "movie.avi";
  WriteFile(src, source);
  // Three digits starting at 1 give .001, the name the joiner is handed below; -d alone would
  // start at .000. The quotes keep a path with spaces in one piece.
  const std::string command = "split -b " + std::to_string(bytes) +
                              " -d -a 3 --numeric-suffixes=1 '" + src + "' '" + src + ".'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::size_t parts = (size + bytes - 1) / bytes;
  // Checks the tool's own output first, so that a set made differently stops the test here and
  // isn't taken for a fault of the joiner.
  ASSERT_TRUE(Exists(PartName(src, static_cast<int>(parts))));
  ASSERT_FALSE(Exists(PartName(src, static_cast<int>(parts + 1))));

  TJoiner joiner;
  joiner.SetSplitFileName(src + ".001");
  EXPECT_EQ(joiner.PartCount, static_cast<std::int32_t>(parts));
  EXPECT_EQ(joiner.TotalSize, static_cast<std::int64_t>(size));
  // The source itself takes the plain name.
  EXPECT_EQ(joiner.OutputFileName, src + ".joined");
  joiner.Join();
  EXPECT_FALSE(joiner.HasError) << joiner.ErrorMessage;
  EXPECT_TRUE(ReadFile(src + ".joined") == source);

  TChecksum sum;
  sum.SetFileName(src + ".001");
  EXPECT_EQ(sum.FileCount, static_cast<std::int32_t>(parts));
  sum.Calculate();
  EXPECT_EQ(sum.Value, OracleValue(source));
}

// The four sets have 4, 2, 6 and 1 parts: a last part of 5 bytes, an exact fit, a last part of 500
// bytes, and a source shorter than one part.
INSTANTIATE_TEST_SUITE_P(Sets, GnuSplitSets,
                         ::testing::Values(GnuCase{3 * 1433600 + 5, 1433600},
                                           GnuCase{2 * 1433600, 1433600}, GnuCase{5500, 1000},
                                           GnuCase{999, 1000}),
                         [](const auto& i) {
                           return CaseName(i.index, std::to_string(i.param.size) + "_by_" +
                                                        std::to_string(i.param.bytesPerPart));
                         });

}  // namespace
}  // namespace fendro::test
