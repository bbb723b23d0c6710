// The PAR2 reader on files from outside: whole packets are taken, damaged and lying ones are
// counted and passed over, and a set that cannot be used is an error naming its file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace std::string_literals;

#include "Exceptions.h"
#include "Par2Check.h"
#include "Par2Packets.h"
#include "Par2Reader.h"
#include "Par2Writer.h"
#include "test_support.h"

namespace fendro::test {
namespace {

TMd5 Id(unsigned char fill) {
  TMd5 id;
  id.fill(fill);
  return id;
}

// A main packet for one file, that file's description and checksums, and a recovery packet.
struct Packets {
  TMd5 set = Id(9);
  TPar2FileDescription file;
  std::string main, description, checksums, recovery;

  explicit Packets(std::string name = "x.001", std::uint64_t sliceSize = 8) {
    file.Name = std::move(name);
    file.Length = 8;
    file.Id = Par2FileId(file.Md5Head, file.Length, file.Name);
    TPar2Main m;
    m.SliceSize = sliceSize;
    m.Files = {file.Id};
    main = Par2Packet(set, TPar2Type::Main, MainBody(m));
    description = Par2Packet(set, TPar2Type::FileDescription, FileDescriptionBody(file));
    checksums = Par2Packet(set, TPar2Type::SliceChecksums, SliceChecksumsBody({file.Id, {{}}}));
    recovery =
        Par2Packet(set, TPar2Type::Recovery, std::string("\x01\0\0\0", 4) + std::string(8, 'r'));
  }
};

TPar2FileScan Scan(const std::string& bytes) {
  TPar2MemorySource source(bytes);
  return ScanPar2(source, "f.par2");
}

TEST(Par2Reader, TakesWholePacketsAndPassesOverBrokenOnes) {
  const Packets p;
  std::string lengthPastEnd = p.description;
  lengthPastEnd[8] = '\x7F';  // claims more than the file holds
  std::string huge = p.description;
  std::memset(huge.data() + 8, 0xFF, 8);
  std::string badMd5 = p.checksums;
  badMd5.back() ^= 1;
  std::string unaligned = p.main;
  unaligned[8] = static_cast<char>(unaligned[8] + 2);
  const std::string junk = "garbage PAR2\0PK"s;  // a magic cut short
  const TPar2FileScan scan =
      Scan(junk + lengthPastEnd + huge + badMd5 + unaligned + "xyz" + p.main + p.description +
           p.checksums + p.recovery + p.main + p.recovery.substr(0, 40));
  EXPECT_EQ(scan.Error, "");
  EXPECT_EQ(scan.Packets.size(), 3U);  // the repeated main packet kept once
  ASSERT_EQ(scan.Recovery.size(), 1U);
  EXPECT_EQ(scan.Recovery[0].DataLength, 8U);
  EXPECT_EQ(scan.Damaged, 4);  // the cut magic and the cut last packet are no packets
  const TPar2Set set = DescribePar2Set({scan});
  ASSERT_EQ(set.Error, "");
  EXPECT_EQ(set.InputSlices, 1U);
  EXPECT_EQ(set.Recovery.size(), 1U);
}

// A file of false headers nested in each other costs a bounded number of readings.
TEST(Par2Reader, NestedFalseHeadersEndTheScan) {
  std::string bytes;
  for (int i = 0; i < 4000; ++i) {
    std::string header(kPar2Magic);
    const std::uint64_t rest = 64 * static_cast<std::uint64_t>(4000 - i);
    for (int b = 0; b < 8; ++b)
      header += static_cast<char>((rest >> (8 * b)) & 0xFF);
    header.resize(64, 'z');
    bytes += header;
  }
  // Counts what the scan reads.
  struct TCounting : TPar2MemorySource {
    using TPar2MemorySource::TPar2MemorySource;
    std::int64_t ReadAt(void* buffer, std::size_t count, std::int64_t offset) override {
      const std::int64_t n = TPar2MemorySource::ReadAt(buffer, count, offset);
      read += std::max<std::int64_t>(n, 0);
      return n;
    }
    std::int64_t read = 0;
  };
  TCounting source(bytes);
  std::atomic<std::int64_t> progress{0};
  const TPar2FileScan scan = ScanPar2(source, "f.par2", nullptr, &progress);
  EXPECT_EQ(scan.Packets.size(), 0U);
  EXPECT_GT(scan.Damaged, 0);
  // Each header alone would have the scan read the rest of the file again: 4000 times.
  EXPECT_LT(source.read, 8 * static_cast<std::int64_t>(bytes.size()) + 70 * 1024 * 1024);
  EXPECT_EQ(progress.load(), static_cast<std::int64_t>(bytes.size()));
}

TEST(Par2Reader, BodiesThatClaimWhatTheyDoNotHold) {
  TPar2Main main;
  main.SliceSize = 8;
  main.Files = {Id(1)};
  std::string body = MainBody(main);
  body[8] = 100;  // a hundred files, one id
  EXPECT_FALSE(ParseMain(body).has_value());
  EXPECT_FALSE(ParseMain(std::string(10, '\0')).has_value());
  main.SliceSize = 6;  // not a multiple of 4
  EXPECT_FALSE(ParseMain(MainBody(main)).has_value());
  EXPECT_FALSE(ParseFileDescription(std::string(55, 'a')).has_value());
  EXPECT_FALSE(ParseFileDescription(std::string(56, '\0')).has_value());  // no name
  EXPECT_FALSE(ParseSliceChecksums(std::string(16 + 19, '\0')).has_value());
  // A file that claims 2^64 - 4 bytes in slices of 4 has too many slices for PAR2.
  Packets p;
  p.file.Length = ~std::uint64_t{0} - 3;
  p.file.Id = Par2FileId(p.file.Md5Head, p.file.Length, p.file.Name);
  TPar2Main m;
  m.SliceSize = 4;
  m.Files = {p.file.Id};
  const TPar2Set set = DescribePar2Set(
      {Scan(Par2Packet(p.set, TPar2Type::Main, MainBody(m)) +
            Par2Packet(p.set, TPar2Type::FileDescription, FileDescriptionBody(p.file)))});
  EXPECT_NE(set.Error.find("f.par2"), std::string::npos) << set.Error;
  EXPECT_NE(set.Error.find("more than PAR2 allows"), std::string::npos) << set.Error;
  // A recovery slice of another size than the set's is of no use.
  const Packets wide("x.001", 16);
  const TPar2Set other = DescribePar2Set({Scan(wide.main + wide.description + wide.recovery)});
  EXPECT_EQ(other.Recovery.size(), 0U);
  EXPECT_EQ(other.UnusableSlices, 1);
}

struct BrokenCase {
  const char* Name;
  std::string Bytes;
  const char* Says;
};

// The case by its name: its bytes would print as a dump in every test's name.
void PrintTo(const BrokenCase& c, std::ostream* os) {
  *os << c.Name;
}

class Par2Broken : public ::testing::TestWithParam<BrokenCase> {};

// The checker names the file and writes nothing, whatever the PAR2 file holds.
TEST_P(Par2Broken, IsAnErrorNamingTheFile) {
  TempDir dir;
  const std::string base = dir / "x";
  WriteFile(base + ".001", TextBytes("12345678"));
  const std::string index = base + ".par2";
  WriteFile(index, TextBytes(GetParam().Bytes));
  TPar2Checker checker(base);
  ASSERT_TRUE(checker.Verify(nullptr));
  EXPECT_NE(checker.Error().find(index), std::string::npos) << checker.Error();
  EXPECT_NE(checker.Error().find(GetParam().Says), std::string::npos) << checker.Error();
  EXPECT_THROW(checker.Repair(nullptr), Exception);
  EXPECT_EQ(ReadFile(base + ".001"), TextBytes("12345678"));
  EXPECT_FALSE(Exists(dir / "other.001"));
}

const Packets kGood;
const Packets kOther("other.001");
const Packets kClimbing("../x.001");

INSTANTIATE_TEST_SUITE_P(
    Files, Par2Broken,
    ::testing::Values(
        BrokenCase{"Empty", "", "no usable PAR2 main packet"},
        BrokenCase{"NotPar2", "just some text, no packet at all", "no usable PAR2 main packet"},
        BrokenCase{"Truncated", kGood.main.substr(0, kGood.main.size() - 4),
                   "no usable PAR2 main packet"},
        BrokenCase{"NoDescription", kGood.main + kGood.recovery, "lack the description of 1 file"},
        BrokenCase{"AnotherSetsFile", kOther.main + kOther.description, "other.001"},
        BrokenCase{"OutsideTheDirectory", kClimbing.main + kClimbing.description, "../x.001"}),
    [](const ::testing::TestParamInfo<BrokenCase>& param) {
      return std::string(param.param.Name);
    });

}  // namespace
}  // namespace fendro::test
