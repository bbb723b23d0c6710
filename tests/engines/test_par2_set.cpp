// Spare parts through the module: a set written, parts lost or damaged in each way a medium
// loses them, the verdict, and the rebuilt bytes against the originals; writing beside a
// split in passes; and Debian's par2 as the peer in both directions.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "Exceptions.h"
#include "Files.h"
#include "MJoin.h"
#include "Par2Check.h"
#include "Par2Names.h"
#include "Par2Writer.h"
#include "test_support.h"
#ifndef _WIN32
#include "fake_system_calls.h"
#endif

namespace fendro::test {
namespace {

constexpr int kParts = 5;
constexpr std::size_t kPartSize = 40000;
constexpr std::size_t kLastSize = 12346;

struct Fixture {
  TempDir dir;
  std::string base = dir / "movie.avi";
  std::vector<Bytes> parts;
  Bytes source;

  explicit Fixture(int count = kParts, std::size_t partSize = kPartSize,
                   std::size_t lastSize = kLastSize) {
    for (int i = 0; i < count; ++i)
      parts.push_back(
          RandomBytes(i + 1 < count ? partSize : lastSize, static_cast<std::uint32_t>(40 + i)));
    source = Concat(parts);
    WriteSet(base, parts);
  }
  std::vector<TPar2Input> Inputs() const {
    std::vector<TPar2Input> inputs;
    for (std::size_t i = 0; i < parts.size(); ++i)
      inputs.push_back({PartName(base, static_cast<int>(i + 1)),
                        static_cast<std::int64_t>(parts[i].size()),
                        {},
                        0});
    return inputs;
  }
  std::vector<std::string> Write(std::int32_t spares, TPar2WriterOptions options = {}) const {
    TPar2Writer writer(base, Inputs(), spares, options);
    EXPECT_TRUE(writer.Finish(nullptr));
    return writer.Written();
  }
  std::string Part(int n) const { return PartName(base, n); }
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      names.insert(entry.path().filename().string() + ":" +
                   (entry.is_regular_file() ? std::to_string(entry.file_size()) : "other"));
    return names;
  }
};

Bytes Flipped(Bytes bytes, std::size_t at) {
  bytes[at] ^= 0x40;
  return bytes;
}

struct LossCase {
  const char* Name;
  std::function<void(Fixture&)> Damage;
  int BadParts;
  bool Repairable;
  int SpareParts = 2;  // whose packets check
};

class Par2Loss : public ::testing::TestWithParam<LossCase> {};

TEST_P(Par2Loss, IsJudgedAndRebuilt) {
  const LossCase& loss = GetParam();
  Fixture set;
  const std::vector<std::string> files = set.Write(2);
  ASSERT_EQ(files.size(), 3U);
  loss.Damage(set);
  TPar2Checker checker(set.base);
  ASSERT_TRUE(checker.Verify(nullptr));
  ASSERT_EQ(checker.Error(), "");
  EXPECT_EQ(checker.Verdict().BadParts, loss.BadParts);
  EXPECT_EQ(checker.Verdict().Repairable, loss.Repairable);
  const std::string counts =
      std::to_string(loss.BadParts) + " bad part" + (loss.BadParts == 1 ? "" : "s");
  if (!loss.Repairable) {
    EXPECT_EQ(checker.Verdict().Text(),
              "cannot be repaired: " + counts + ", " + std::to_string(loss.SpareParts) +
                  (loss.SpareParts == 1 ? " spare part" : " spare parts"));
    const std::set<std::string> before = set.Listing();
    EXPECT_THROW(checker.Repair(nullptr), Exception);
    EXPECT_EQ(set.Listing(), before);  // nothing written, nothing left behind
    return;
  }
  const int spares = loss.SpareParts;
  EXPECT_EQ(checker.Verdict().Text(), "can be repaired: " + counts + ", " + std::to_string(spares) +
                                          (spares == 1 ? " spare part" : " spare parts"));
  ASSERT_TRUE(checker.Repair(nullptr));
  EXPECT_EQ(static_cast<int>(checker.Rebuilt().size()), loss.BadParts);
  for (int n = 1; n <= kParts; ++n)
    EXPECT_EQ(ReadFile(set.Part(n)), set.parts[static_cast<std::size_t>(n - 1)]) << n;
  TPar2Checker again(set.base);
  ASSERT_TRUE(again.Verify(nullptr));
  EXPECT_EQ(again.BytesDone(), again.BytesTotal());
  EXPECT_EQ(again.Verdict().Text(), "nothing to repair: " + std::to_string(spares) +
                                        (spares == 1 ? " spare part" : " spare parts"));
  for (const std::string& name : set.Listing())
    EXPECT_EQ(name.find("fendro-partial"), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, Par2Loss,
    ::testing::Values(
        LossCase{"OnePartMissing", [](Fixture& s) { DeleteFile(s.Part(2)); }, 1, true},
        LossCase{"SparePartsManyMissing",
                 [](Fixture& s) {
                   DeleteFile(s.Part(1));
                   DeleteFile(s.Part(4));
                 },
                 2, true},
        LossCase{"OneByteDamaged",
                 [](Fixture& s) { WriteFile(s.Part(3), Flipped(s.parts[2], 39999)); }, 1, true},
        LossCase{"Truncated",
                 [](Fixture& s) {
                   WriteFile(s.Part(2), Bytes(s.parts[1].begin(), s.parts[1].begin() + 1000));
                 },
                 1, true},
        LossCase{"LongerThanWritten",
                 [](Fixture& s) {
                   WriteFile(s.Part(2), Concat({s.parts[1], TextBytes("tail")}));
                 },
                 1, true},
        LossCase{"MissingAndDamaged",
                 [](Fixture& s) {
                   DeleteFile(s.Part(5));
                   WriteFile(s.Part(1), Flipped(s.parts[0], 0));
                 },
                 2, true},
        LossCase{"OneMoreThanSpares",
                 [](Fixture& s) {
                   DeleteFile(s.Part(1));
                   DeleteFile(s.Part(2));
                   WriteFile(s.Part(3), Flipped(s.parts[2], 7));
                 },
                 3, false},
        LossCase{"SpareFileDamaged",
                 [](Fixture& s) {
                   const std::string volume = s.dir / "movie.avi.vol0+1.par2";
                   WriteFile(volume, Flipped(ReadFile(volume), 30000));
                   DeleteFile(s.Part(4));
                 },
                 1, true, 1},
        LossCase{"SpareFileDamagedTooFew",
                 [](Fixture& s) {
                   const std::string volume = s.dir / "movie.avi.vol1+1.par2";
                   WriteFile(volume, Flipped(ReadFile(volume), 100));
                   DeleteFile(s.Part(4));
                   DeleteFile(s.Part(5));
                 },
                 2, false, 1},
        LossCase{"LastShorterPartLost", [](Fixture& s) { DeleteFile(s.Part(kParts)); }, 1, true},
        LossCase{"IndexFileLost",
                 [](Fixture& s) {
                   DeleteFile(s.dir / "movie.avi.par2");
                   DeleteFile(s.Part(1));
                 },
                 1, true}),
    [](const ::testing::TestParamInfo<LossCase>& param) { return std::string(param.param.Name); });

// Parts larger than a slice (above 1 GiB, here above 16 KiB): a spare part is as many
// recovery slices as a part has slices, a damaged slice is rebuilt alone, and the rebuilt
// slices come a range at a time when memory is short.
TEST(Par2Writer, PartsOfSeveralSlices) {
  Fixture set;
  TPar2WriterOptions options;
  options.MaxSliceSize = 16 * 1024;
  const std::vector<std::string> files = set.Write(2, options);
  EXPECT_EQ(files, (std::vector<std::string>{set.base + ".par2", set.base + ".vol0+3.par2",
                                             set.base + ".vol3+3.par2"}));
  if (std::system("par2 -V >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("par2 verify -q -q '" + set.base + ".par2'").c_str()), 0);
  }
  WriteFile(set.Part(1), Flipped(set.parts[0], 20000));  // the second of its three slices
  DeleteFile(set.Part(3));
  TPar2Checker checker(set.base);
  checker.MemoryBudget = 4 * 4096;  // four lost slices of 4 KiB at a time: four passes
  ASSERT_TRUE(checker.Verify(nullptr));
  EXPECT_EQ(checker.Verdict().SlicesPerPart, 3U);
  EXPECT_EQ(checker.Verdict().Text(),
            "can be repaired: 2 bad parts, 2 spare parts (4 bad slices, 6 recovery slices)");
  ASSERT_TRUE(checker.Repair(nullptr));
  for (int n = 1; n <= kParts; ++n)
    EXPECT_EQ(ReadFile(set.Part(n)), set.parts[static_cast<std::size_t>(n - 1)]) << n;
}

// An abort in the middle of a repair replaces nothing and leaves nothing; every worker of a
// writer is gone with it, also one waiting for a part the split never finished.
TEST(Par2Writer, AbortsLeaveNothingBehind) {
  Fixture set;
  set.Write(2);
  DeleteFile(set.Part(2));
  WriteFile(set.Part(4), Flipped(set.parts[3], 5));
  const std::set<std::string> before = set.Listing();
  int aborted = 0;
  for (int stopAt = 1; stopAt < 60; stopAt += 7) {
    TPar2Checker checker(set.base);
    checker.MemoryBudget = 2 * 4096;
    ASSERT_TRUE(checker.Verify(nullptr));
    int calls = 0;
    if (checker.Repair([&] { return ++calls >= stopAt; }))
      break;  // finished before the stop: nothing more to learn
    ++aborted;
    EXPECT_EQ(set.Listing(), before) << stopAt;
  }
  EXPECT_GE(aborted, 2);
  const std::string source = set.dir / "movie.avi";
  WriteFile(source, set.source);
  std::vector<TPar2Input> inputs = set.Inputs();
  inputs[0].HeadPath = source;
  inputs[1].HeadPath = source;
  inputs[1].HeadOffset = kPartSize;
  const int threads = ThreadCount();
  {
    TPar2WriterOptions options;
    options.Workers = 4;
    TPar2Writer writer(set.dir / "other", {inputs[0], inputs[1]}, 1, options);
    writer.PartStarted(1);  // never written to its end: its digest job waits for more
    if (threads != 0) {
      EXPECT_EQ(ThreadCount(), threads + 4);
    }
  }
  // A joined thread's entry can outlive the join by a moment.
  for (int i = 0; i < 10000 && ThreadCount() != threads; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(ThreadCount(), threads);
}

#ifndef _WIN32
// A rebuilt part that cannot be put on the device is reported by the part's name, the one the
// user knows, and neither it nor its hidden temporary file is left.
TEST(Par2Checker, ARebuiltPartThatCannotBeSyncedIsNamed) {
  Fixture set;
  set.Write(2);
  DeleteFile(set.Part(2));
  const std::set<std::string> before = set.Listing();
  TPar2Checker checker(set.base);
  ASSERT_TRUE(checker.Verify(nullptr));
  FaultyCalls calls(Call::Sync, 1, EIO);
  std::string message;
  {
    ScopedCalls installed(calls);
    try {
      checker.Repair(nullptr);
    } catch (const EInOutError& e) {
      message = e.Message();
    }
  }
  EXPECT_TRUE(calls.Fired());
  EXPECT_NE(message.find(set.Part(2)), std::string::npos) << message;
  EXPECT_EQ(message.find("fendro-partial"), std::string::npos) << message;
  EXPECT_EQ(set.Listing(), before);
}
#endif

// Repairs refused before anything is written: more lost slices than one repair rebuilds
// (whatever the spares), and a FIFO where a lost part would go.
TEST(Par2Checker, RefusesBeforeWriting) {
  Fixture many(3, 1024, 1024);
  TPar2WriterOptions options;
  options.MaxSliceSize = 4;  // 256 slices a part
  many.Write(3, options);
  for (int n = 1; n <= 3; ++n)
    DeleteFile(many.Part(n));
  const std::set<std::string> before = many.Listing();
  TPar2Checker checker(many.base);
  ASSERT_TRUE(checker.Verify(nullptr));
  EXPECT_TRUE(checker.Verdict().TooManyLost);
  EXPECT_EQ(checker.Verdict().Text(),
            "cannot be repaired: 3 bad parts, 3 spare parts (768 bad slices, 768 recovery slices)");
  EXPECT_THROW(checker.Repair(nullptr), Exception);
  EXPECT_EQ(many.Listing(), before);

#ifndef _WIN32
  Fixture set;
  set.Write(1);
  DeleteFile(set.Part(2));
  ASSERT_EQ(::mkfifo(set.Part(2).c_str(), 0600), 0);
  const std::set<std::string> fifo = set.Listing();
  TPar2Checker blocked(set.base);
  ASSERT_TRUE(blocked.Verify(nullptr));
  EXPECT_TRUE(blocked.Verdict().Repairable);
  EXPECT_THROW(blocked.Repair(nullptr), EInOutError);
  EXPECT_EQ(set.Listing(), fifo);
#endif
}

TEST(Par2Writer, NamesAndSizesAsPlanned) {
  Fixture set;
  const std::vector<std::string> files = set.Write(2);
  EXPECT_EQ(files, (std::vector<std::string>{set.base + ".par2", set.base + ".vol0+1.par2",
                                             set.base + ".vol1+1.par2"}));
  std::vector<std::string> names;
  std::vector<std::int64_t> lengths;
  for (const TPar2Input& input : set.Inputs()) {
    names.push_back(input.Path);
    lengths.push_back(input.Length);
  }
  const TPar2Plan plan = PlanPar2("movie.avi", names, lengths, 2);
  std::int64_t bytes = 0;
  for (const std::string& file : files)
    bytes += static_cast<std::int64_t>(ReadFile(file).size());
  EXPECT_EQ(plan.Bytes, bytes);
  EXPECT_EQ(plan.SliceSize, kPartSize);
}

// Beside a split: heads read from the source, parts told one by one, and a memory budget
// that forces passes after the split. The files are those written from the parts at once.
TEST(Par2Writer, BesideASplitInPassesWritesTheSameFiles) {
  Fixture set;
  const std::vector<std::string> reference = set.Write(3);
  std::vector<Bytes> expected;
  for (const std::string& file : reference)
    expected.push_back(ReadFile(file));
  for (const std::string& file : reference)
    DeleteFile(file);
  const std::string sourcePath = set.dir / "movie.avi";
  WriteFile(sourcePath, set.source);
  std::vector<TPar2Input> inputs = set.Inputs();
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    inputs[i].HeadPath = sourcePath;
    inputs[i].HeadOffset = static_cast<std::int64_t>(i * kPartSize);
    DeleteFile(inputs[i].Path);
  }
  TPar2WriterOptions options;
  options.MemoryBudget = 3 * 4096;  // 4 KiB of each recovery slice at a time: 10 passes
  options.Workers = 3;
  TPar2Writer writer(set.base, inputs, 3, options);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    WriteFile(inputs[i].Path, set.parts[i]);
    writer.PartWritten(i);
  }
  int served = 0;
  ASSERT_TRUE(writer.Finish([&] {
    ++served;
    return false;
  }));
  EXPECT_GT(served, 0);
  EXPECT_EQ(writer.BytesDone(), writer.BytesTotal());
  ASSERT_EQ(writer.Written().size(), expected.size());
  for (std::size_t f = 0; f < expected.size(); ++f)
    EXPECT_EQ(ReadFile(writer.Written()[f]), expected[f]) << writer.Written()[f];
}

TEST(Par2Writer, AbortLeavesNothingAndAChangedPartIsRefused) {
  Fixture set;
  const std::set<std::string> before = set.Listing();
  {
    TPar2Writer writer(set.base, set.Inputs(), 2);
    EXPECT_FALSE(writer.Finish([] { return true; }));
  }
  EXPECT_EQ(set.Listing(), before);
  std::vector<TPar2Input> inputs = set.Inputs();
  inputs[1].Length += 1;  // the part on disk is not what the split said it wrote
  TPar2Writer writer(set.base, inputs, 2);
  try {
    writer.Finish(nullptr);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find(set.Part(2)), std::string::npos) << e.what();
  }
  EXPECT_EQ(set.Listing(), before);
}

TEST(Par2Writer, RefusesADirectoryInTheWayAtOnce) {
  Fixture set;
  ASSERT_TRUE(CreateDir(set.dir / "movie.avi.vol1+1.par2"));
  EXPECT_THROW(TPar2Writer(set.base, set.Inputs(), 2), EInOutError);
}

TEST(Par2Writer, StaleVolumesOfAnOlderSetGo) {
  Fixture set;
  set.Write(3);
  set.Write(1);
  EXPECT_FALSE(Exists(set.dir / "movie.avi.vol1+1.par2"));
  EXPECT_FALSE(Exists(set.dir / "movie.avi.vol2+1.par2"));
  EXPECT_TRUE(Exists(set.dir / "movie.avi.vol0+1.par2"));
}

TEST(Par2Plan, SliceSizeAndLimits) {
  const auto plan = [](std::int64_t part, std::int64_t count, std::int32_t spares) {
    std::vector<std::string> names;
    std::vector<std::int64_t> lengths;
    for (std::int64_t i = 0; i < count; ++i) {
      names.push_back("f." + std::to_string(i + 100));
      lengths.push_back(part);
    }
    return PlanPar2("f", names, lengths, spares);
  };
  EXPECT_EQ(plan(1 << 30, 3, 2).SliceSize, 1U << 30);
  EXPECT_EQ(plan(1 << 30, 3, 2).SlicesPerPart, 1U);
  const TPar2Plan big = plan((std::int64_t{1} << 30) + 1, 2, 2);  // just past 1 GiB: two slices
  EXPECT_EQ(big.SlicesPerPart, 2U);
  EXPECT_EQ(big.SliceSize, (1U << 29) + 4);
  EXPECT_EQ(big.RecoverySlices, 4U);
  EXPECT_EQ(big.FileNames, (std::vector<std::string>{"f.par2", "f.vol0+2.par2", "f.vol2+2.par2"}));
  EXPECT_EQ(plan(1001, 1, 1).SliceSize, 1004U);  // a multiple of 4
  EXPECT_EQ(plan(1024, 32768, 1).InputSlices, 32768U);
  EXPECT_THROW(plan(1024, 32769, 1), Exception);
  EXPECT_THROW(plan(1024, 3, 65536), Exception);
  EXPECT_EQ(plan(1024, 3, 65535).RecoverySlices, 65535U);
  EXPECT_THROW(plan(1024, 3, 0), Exception);
  EXPECT_THROW(plan(0, 1, 1), Exception);
}

TEST(Par2Names, AsPar2cmdlineNamesThem) {
  EXPECT_EQ(Par2FileNames("g", 12, 1)[12], "g.vol11+1.par2");
  EXPECT_EQ(Par2FileNames("g", 10, 1)[1], "g.vol00+1.par2");
  EXPECT_EQ(Par2FileNames("g", 9, 1)[9], "g.vol8+1.par2");
  EXPECT_EQ(Par2FileNames("g", 200, 100)[2], "g.vol100+100.par2");
  EXPECT_EQ(Par2FileNames("g", 1000, 250)[1], "g.vol0000+250.par2");
  EXPECT_TRUE(IsPar2FileOf("g.vol0000+250.par2", "g"));
  EXPECT_TRUE(IsPar2FileOf("g.vol20-29.par2", "g"));
  EXPECT_TRUE(IsPar2FileOf("g.par2", "g"));
  EXPECT_FALSE(IsPar2FileOf("gg.par2", "g"));
  EXPECT_FALSE(IsPar2FileOf("g.vol+1.par2", "g"));
  EXPECT_FALSE(IsPar2FileOf("g.001", "g"));
  for (const auto& [path, base] :
       std::vector<std::pair<std::string, std::string>>{{"d/x.par2", "d/x"},
                                                        {"d/x.vol0+1.par2", "d/x"},
                                                        {"d/x.001.par2", "d/x"},
                                                        {"d/x.001.vol07+3.par2", "d/x"},
                                                        {"d/x.vol.par2", "d/x.vol"},
                                                        {"x.vol1-2.par2", "x"}})
    EXPECT_EQ(Par2SetBaseOf(Native(path)), Native(base)) << path;
}

// A set that par2 made without being given a name is named after its first part.
// Spare parts written after the set was analysed, and a part damaged: a join looks for them
// again at its start and rebuilds the part, unless told to take what the analysis found.
TEST(Par2Join, SparePartsThatCameAfterTheAnalysis) {
  for (const bool lookAgain : {true, false}) {
    SCOPED_TRACE(lookAgain ? "looked for at the start" : "as analysed");
    const Fixture set;
    ASSERT_TRUE(CreateDir(set.dir / "out"));
    TJoiner joiner;
    joiner.SparesLookedForAtStart = lookAgain;
    joiner.SetSplitFileName(set.Part(1));
    joiner.SetOutputDir(set.dir / "out");
    ASSERT_FALSE(joiner.HasSpares);
    set.Write(2);
    WriteFile(set.Part(3), Flipped(set.parts[2], 100));
    joiner.Join();
    ASSERT_EQ(joiner.Outcome.Result, rrDone) << joiner.Outcome.Message;
    const bool joinedTheSource = ReadFile(joiner.Outcome.Path) == set.source;
    EXPECT_EQ(joinedTheSource, lookAgain);
    EXPECT_EQ(joiner.Rebuilt,
              lookAgain ? std::vector<std::string>{set.Part(3)} : std::vector<std::string>{});
  }
}

TEST(Par2Names, FindsTheSetsFilesUnderEitherName) {
  TempDir dir;
  for (const char* name : {"x.001", "x.par2", "x.vol1+1.par2", "x.vol0+1.par2", "x.001.par2",
                           "x.001.vol0+2.par2", "xy.par2", "x.vol0+1.par2.bak"})
    WriteFile(dir / name, TextBytes(name));
  std::vector<std::string> names;
  for (const std::string& path : FindPar2Files(dir / "x"))
    names.push_back(path.substr(dir.Path().size()));
  EXPECT_EQ(names, (std::vector<std::string>{"x.par2", "x.vol0+1.par2", "x.vol1+1.par2",
                                             "x.001.par2", "x.001.vol0+2.par2"}));
}

// Debian's par2 as the peer: it verifies and repairs what we write, and we repair what it
// writes, with its slices smaller than a part (a damaged slice rebuilt alone) or as large.
bool HavePar2() {
  return std::system("par2 -V >/dev/null 2>&1") == 0;
}

int Shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str());
}

TEST(Par2Peer, Par2VerifiesAndRepairsOurSets) {
  if (!HavePar2())
    GTEST_SKIP() << "par2 not installed";
  Fixture set;
  set.Write(2);
  const std::string index = "'" + set.base + ".par2'";
  EXPECT_EQ(Shell("par2 verify -q " + index), 0);
  DeleteFile(set.Part(2));
  WriteFile(set.Part(5), Flipped(set.parts[4], 3));
  EXPECT_NE(Shell("par2 verify -q " + index), 0);
  ASSERT_EQ(Shell("par2 repair -q " + index), 0);
  for (int n = 1; n <= kParts; ++n)
    EXPECT_EQ(ReadFile(set.Part(n)), set.parts[static_cast<std::size_t>(n - 1)]) << n;
}

// Given the same slice size and count, par2 computes the very recovery packets we write.
TEST(Par2Peer, RecoveryPacketsAreThoseOfPar2) {
  if (!HavePar2())
    GTEST_SKIP() << "par2 not installed";
  Fixture set;
  set.Write(2);
  std::string parts;
  for (int n = 1; n <= kParts; ++n)
    parts += " '" + set.Part(n) + "'";
  ASSERT_EQ(Shell("cd '" + set.dir.Path() + "' && par2 create -q -s" + std::to_string(kPartSize) +
                  " -c2 -n2 -u theirs.par2" + parts),
            0);
  const std::size_t packet = 64 + 4 + kPartSize;
  for (const char* volume : {"vol0+1", "vol1+1"}) {
    const Bytes ours = ReadFile(set.dir / ("movie.avi." + std::string(volume) + ".par2"));
    const Bytes theirs = ReadFile(set.dir / ("theirs." + std::string(volume) + ".par2"));
    ASSERT_GE(ours.size(), packet);
    ASSERT_GE(theirs.size(), packet);
    EXPECT_TRUE(std::equal(ours.begin(), ours.begin() + packet, theirs.begin())) << volume;
  }
}

TEST(Par2Peer, WeRepairPar2sSets) {
  if (!HavePar2())
    GTEST_SKIP() << "par2 not installed";
  for (const int slice : {8192, static_cast<int>(kPartSize)}) {
    Fixture set;
    std::string parts;
    for (int n = 1; n <= kParts; ++n)
      parts += " '" + set.Part(n) + "'";
    ASSERT_EQ(Shell("cd '" + set.dir.Path() + "' && par2 create -q -s" + std::to_string(slice) +
                    " -c6 -n2 movie.avi.par2" + parts),
              0);
    WriteFile(set.Part(2), Flipped(set.parts[1], 20000));  // in the third of five slices
    DeleteFile(set.Part(4));
    TPar2Checker checker(set.base);
    ASSERT_TRUE(checker.Verify(nullptr));
    ASSERT_EQ(checker.Error(), "");
    EXPECT_EQ(checker.Verdict().BadParts, 2);
    // With small slices only the damaged one of part 2 is lost, and all five of part 4.
    EXPECT_EQ(checker.Verdict().BadSlices, slice == 8192 ? 6U : 2U);
    EXPECT_TRUE(checker.Verdict().Repairable) << checker.Verdict().Text();
    ASSERT_TRUE(checker.Repair(nullptr));
    for (int n = 1; n <= kParts; ++n)
      EXPECT_EQ(ReadFile(set.Part(n)), set.parts[static_cast<std::size_t>(n - 1)])
          << slice << " " << n;
  }
}

}  // namespace
}  // namespace fendro::test
