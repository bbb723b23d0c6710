// TChecksum: analysis of the choice, the run over a file or a set, progress and abort.
#include <filesystem>

#include "Gui.h"
#include "MChecksum.h"
#include "test_support.h"

namespace fendro::test {
namespace {

// GoogleTest builds a new fixture for each test, so every test starts with an untouched TChecksum.
class Checksum : public EngineTest {
 protected:
  TChecksum sum;
};

TEST_F(Checksum, NewObject) {
  EXPECT_EQ(sum.TotalSize, 0);
  EXPECT_EQ(sum.FileCount, 0);
  EXPECT_EQ(sum.FileName, "");
  EXPECT_EQ(sum.BaseName, "");
  EXPECT_EQ(sum.FileDir, "");
  EXPECT_EQ(sum.Value, 0);
  EXPECT_FALSE(sum.IsSplitSet);
  EXPECT_FALSE(sum.Aborted);
  EXPECT_FALSE(sum.HasError);
  EXPECT_FALSE(sum.OnProgress);
}

TEST_F(Checksum, SingleFile) {
  const Bytes data = RandomBytes(5000, 1);
  WriteFile(dir / "n.txt", data);
  sum.SetFileName(dir / "n.txt");
  EXPECT_EQ(sum.FileName, dir / "n.txt");
  EXPECT_EQ(sum.BaseName, dir / "n.txt");
  EXPECT_EQ(sum.FileDir, dir.Path());
  EXPECT_FALSE(sum.IsSplitSet);
  EXPECT_EQ(sum.FileCount, 1);
  EXPECT_EQ(sum.TotalSize, 5000);
  int progress = 0;
  // A plain file is read without a single progress call; only a set of several parts announces its
  // paths.
  sum.OnProgress = [&](const std::string&) { ++progress; };
  sum.Calculate();
  EXPECT_EQ(sum.Value, OracleValue(data));
  EXPECT_EQ(progress, 0);
  EXPECT_FALSE(sum.HasError);
}

// The passes follow from reads of 1024 bytes that go on until one comes back short: size / 1024 +
// 1. So 1024 bytes need 2, a full read and an empty one, and 5000 need 5, four full reads and one
// of 904 bytes.
struct PassCase {
  std::size_t size;
  int passes;  // message processing passes, one per read
  bool zeros;
};

// GoogleTest finds this by argument lookup and uses it in failure messages; without it the struct
// would be shown as raw bytes.
void PrintTo(const PassCase& c, std::ostream* os) {
  *os << c.size << " bytes";
}

class ChecksumPasses : public Checksum, public ::testing::WithParamInterface<PassCase> {};

// The hook counts how often the run lets messages be processed, which stands for the number of
// reads.
TEST_P(ChecksumPasses, OneReadPerBlockPlusFinalShortRead) {
  const Bytes data = GetParam().zeros ? Bytes(GetParam().size, 0) : RandomBytes(GetParam().size, 2);
  WriteFile(dir / "f", data);
  int passes = 0;
  SetProcessMessagesHook([&] { ++passes; });
  sum.SetFileName(dir / "f");
  EXPECT_EQ(sum.TotalSize, static_cast<std::int64_t>(data.size()));
  sum.Calculate();
  EXPECT_EQ(passes, GetParam().passes);
  EXPECT_EQ(sum.Value, OracleValue(data));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ChecksumPasses,
                         ::testing::Values(PassCase{0, 1, false}, PassCase{1, 1, false},
                                           PassCase{1024, 2, false}, PassCase{2047, 2, false},
                                           PassCase{5000, 5, true}),
                         [](const auto& i) {
                           return CaseName(i.index, std::to_string(i.param.size));
                         });

// The value is that of the nine joined bytes 123456789, not a mix of two part values. It is not
// the cbf43926 that the dkCrc32 digest gives for the same bytes, so the two checksums cannot stand
// in for each other. Value is signed and this one has its top bit set, hence the cast before
// comparing.
TEST_F(Checksum, TwoPartSetHasValueOfWhole) {
  const std::string base = dir / "n.txt";
  WriteSet(base, {TextBytes("12345"), TextBytes("6789")});
  sum.SetFileName(base + ".001");
  EXPECT_TRUE(sum.IsSplitSet);
  EXPECT_EQ(sum.BaseName, base);
  EXPECT_EQ(sum.FileDir, dir.Path());
  EXPECT_EQ(sum.FileCount, 2);
  EXPECT_EQ(sum.TotalSize, 9);
  std::vector<std::string> calls;
  sum.OnProgress = [&](const std::string& path) { calls.push_back(path); };
  sum.Calculate();
  EXPECT_EQ(calls, (std::vector<std::string>{base + ".001", base + ".002"}));
  EXPECT_EQ(static_cast<std::uint32_t>(sum.Value), 0x8D9A31C3u);
  EXPECT_EQ(ChecksumText(sum.Value), "8D9A31C3");
}

// The name makes it a set, but the number of parts decides about progress: one part gives no call.
TEST_F(Checksum, LoneFirstPartIsReadWithoutProgress) {
  const Bytes data = RandomBytes(3000, 3);
  WriteSet(dir / "x", {data});
  sum.SetFileName(dir / "x.001");
  EXPECT_TRUE(sum.IsSplitSet);
  EXPECT_EQ(sum.FileCount, 1);
  EXPECT_EQ(sum.TotalSize, 3000);
  int progress = 0;
  sum.OnProgress = [&](const std::string&) { ++progress; };
  sum.Calculate();
  EXPECT_EQ(progress, 0);
  EXPECT_EQ(sum.Value, OracleValue(data));
}

// Calculate looks for the parts itself and does not stop at the count from SetFileName: the third
// part enters the value while FileCount stays 2. The first part is exactly one block long, so a
// part boundary also falls on a block boundary.
TEST_F(Checksum, PartAddedAfterAnalysisIsRead) {
  const Bytes one = RandomBytes(1024, 7), two = RandomBytes(1, 8), three = RandomBytes(77, 9);
  WriteSet(dir / "x", {one, two});
  sum.SetFileName(dir / "x.001");
  WriteFile(dir / "x.003", three);
  sum.Calculate();
  EXPECT_EQ(sum.FileCount, 2);
  EXPECT_EQ(sum.Value, OracleValue(Concat({one, two, three})));
}

class ChecksumSingleNames : public Checksum, public ::testing::WithParamInterface<std::string> {};

// The first part of a set named s lies beside the file as a decoy. If a name such as s.0001 were
// taken for a part, the size would be the decoy's 5 bytes and not 3.
TEST_P(ChecksumSingleNames, NotExactlyDot001IsSingleFile) {
  const std::string path = dir / GetParam();
  // Needed for dir.001/file, whose directory does not exist yet; it also shows that .001 in a
  // directory name does not count.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  WriteFile(path, TextBytes("abc"));
  WriteFile(PartName(dir / "s", 1), TextBytes("decoy"));
  sum.SetFileName(path);
  EXPECT_FALSE(sum.IsSplitSet);
  EXPECT_EQ(sum.BaseName, path);
  EXPECT_EQ(sum.FileCount, 1);
  EXPECT_EQ(sum.TotalSize, 3);
  sum.Calculate();
  EXPECT_EQ(static_cast<std::uint32_t>(sum.Value), 0x7D759DD6u);
}

INSTANTIATE_TEST_SUITE_P(Paths, ChecksumSingleNames,
                         ::testing::Values("s.002", "s.0001", "s.01", "s.001x", "s.001.bak",
                                           "dir.001/file"),
                         [](const auto& i) { return CaseName(i.index, i.param); });

TEST_F(Checksum, AbsentFileFailsWithoutValue) {
  // Nothing read is no checksum of 0: the run fails and says why.
  for (const std::string name : {"absent", "absent.001"}) {
    SCOPED_TRACE(name);
    sum.SetFileName(dir / name);
    EXPECT_EQ(sum.FileCount, 0);
    EXPECT_EQ(sum.TotalSize, 0);
    // A value left from before, so that the 0 below proves the run cleared it.
    sum.Value = 42;
    sum.Calculate();
    EXPECT_EQ(sum.Value, 0);
    EXPECT_TRUE(sum.HasError);
    EXPECT_EQ(sum.ErrorMessage, "File not found: " + dir / name);
    EXPECT_EQ(sum.Outcome.Result, rrFailed);
    EXPECT_EQ(sum.Outcome.Path, dir / name);
  }
}

// A run must start from fresh state; carrying on from the first result would change the second
// value.
TEST_F(Checksum, SecondRunGivesSameValue) {
  const Bytes one = RandomBytes(2500, 10), two = RandomBytes(900, 11);
  WriteSet(dir / "x", {one, two});
  sum.SetFileName(dir / "x.001");
  sum.Calculate();
  const std::int32_t first = sum.Value;
  sum.Calculate();
  EXPECT_EQ(sum.Value, first);
  EXPECT_EQ(first, OracleValue(Concat({one, two})));
}

// The abort comes in the second pass, when two blocks are already in the value: 2 * 1024 = 2048 of
// the 4000 bytes. An abort is not an error, and the file must be closed on this way out too, which
// the descriptor lists before and after show.
TEST_F(Checksum, AbortDuringBlockThenFullRun) {
  const Bytes data = RandomBytes(4000, 12);
  WriteFile(dir / "f", data);
  sum.SetFileName(dir / "f");
  int passes = 0;
  SetProcessMessagesHook([&] {
    if (++passes == 2)
      sum.Aborted = true;
  });
  const auto fds = OpenFds();
  sum.Calculate();
  EXPECT_TRUE(sum.Aborted);
  EXPECT_FALSE(sum.HasError);
  EXPECT_EQ(OpenFds(), fds);
  EXPECT_EQ(sum.Value, OracleValue(Bytes(data.begin(), data.begin() + 2048)));

  // The hook has to go first, though its counter is past 2 by now; the next run then clears
  // Aborted itself and reads the whole file.
  SetProcessMessagesHook({});
  sum.Calculate();
  EXPECT_FALSE(sum.Aborted);
  EXPECT_EQ(sum.Value, OracleValue(data));
}

TEST_F(Checksum, AbortBeforeNextPartStartsNoFurtherPart) {
  const Bytes one = RandomBytes(1500, 13);
  WriteSet(dir / "x", {one, RandomBytes(10, 14), RandomBytes(10, 15)});
  sum.SetFileName(dir / "x.001");
  std::vector<std::string> calls;
  sum.OnProgress = [&](const std::string& path) {
    calls.push_back(path);
    // Installed only once the first part is announced, so the abort falls in that part's first
    // pass. Of its 1500 bytes one block of 1024 is in the value; the other 476 and the next two
    // parts are left out.
    SetProcessMessagesHook([&] { sum.Aborted = true; });
  };
  sum.Calculate();
  EXPECT_EQ(calls, std::vector<std::string>{dir / "x.001"});
  EXPECT_TRUE(sum.Aborted);
  EXPECT_EQ(sum.Value, OracleValue(Bytes(one.begin(), one.begin() + 1024)));
}

}  // namespace
}  // namespace fendro::test
