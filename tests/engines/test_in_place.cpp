// The join into the first part, cut short by a failing system call at every step it takes
// in turn, then finished by a second run: the joined file exact, no part lost before its
// bytes were safe, nothing left behind.
#include <cerrno>
#include <filesystem>

#include "Files.h"
#include "JoinJournal.h"
#include "MJoin.h"
#include "MSplit.h"
#include "fake_system_calls.h"
#include "test_support.h"

namespace fendro::test {
namespace {

// Parts the kernel copies, so that its copy's faults are met too; and parts small enough to
// be written from the buffer they were read into.
constexpr TKib kPartKib = 100;
static_assert(kPartKib * 1024 >= TUntypedFile::kLeastKernelCopy);
constexpr TKib kSmallPartKib = 6;
static_assert(kSmallPartKib * 3 * 1024 < TUntypedFile::kLeastKernelCopy);

class InPlaceJoin : public EngineTest {
 protected:
  // A set of four parts, the last short, with its checksum file; the source moved aside.
  void MakeSet(TKib partKib = kPartKib) {
    source = RandomBytes(static_cast<std::size_t>((3 * partKib + partKib / 3) * 1024 + 5), 7);
    WriteFile(dir / "data", source);
    TFileSplitter splitter;
    splitter.SetFileName(dir / "data");
    splitter.SetPartSize(partKib);
    splitter.Split();
    ASSERT_TRUE(splitter.Outcome.Succeeded()) << splitter.Outcome.Message;
    std::filesystem::remove(dir / "data");
  }

  const TOutcome& Join() {
    joiner = std::make_unique<TJoiner>();
    joiner->SetSplitFileName(dir / "data.001");
    joiner->InPlace = true;
    joiner->Join();
    return joiner->Outcome;
  }

  // What the directory holds but the checksum file: the joined file alone, exact. (A lock
  // file whose removal was made to fail is the lock's matter.)
  void ExpectJoined() {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      if (entry.path().filename() != ".data.fendro-lock")
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"data", "data.sha256"}));
    EXPECT_EQ(ReadFile(dir / "data"), source);
  }

  Bytes source;
  std::unique_ptr<TJoiner> joiner;
};

TEST_F(InPlaceJoin, JoinsIntoTheFirstPart) {
  MakeSet();
  const std::optional<TFileId> first = FileIdOf(dir / "data.001");
  EXPECT_TRUE(Join().Succeeded()) << joiner->Outcome.Message;
  EXPECT_EQ(joiner->Outcome.Path, dir / "data");
  ExpectJoined();
  // No copy: the joined file is the first part's.
  EXPECT_EQ(FileIdOf(dir / "data"), first);
}

// Each step of the run made to fail in turn (the nth call of each kind), until a run meets
// no fault: every failure must leave a state the next run finishes.
struct StepCase {
  Call kind;
  bool kernelCopy;
  TKib partKib = kPartKib;
};

std::string StepName(const ::testing::TestParamInfo<StepCase>& step) {
  return std::string(CallName(step.param.kind)) + (step.param.kernelCopy ? "" : "_buffered") +
         (step.param.partKib == kPartKib ? "" : "_small");
}

class InPlaceJoinCutShort : public InPlaceJoin, public ::testing::WithParamInterface<StepCase> {};

TEST_P(InPlaceJoinCutShort, IsFinishedByTheNextRun) {
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE(std::string(CallName(GetParam().kind)) + " #" + std::to_string(nth));
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      std::filesystem::remove_all(entry.path());
    MakeSet(GetParam().partKib);
    FaultyCalls calls(GetParam().kind, nth, EIO);
    calls.kernelCopy = GetParam().kernelCopy;
    {
      const ScopedCalls installed(calls);
      Join();
    }
    // A call whose failure harms nothing (the lock file's removal) may leave the run done.
    if (!calls.Fired() || joiner->Outcome.Succeeded()) {
      EXPECT_TRUE(joiner->Outcome.Succeeded()) << joiner->Outcome.Message;
      ExpectJoined();
      if (!calls.Fired())
        break;
      continue;
    }
    const TOutcome& again = Join();
    ASSERT_TRUE(again.Succeeded()) << again.Message;
    ExpectJoined();
    ASSERT_LT(nth, 400) << "the run never got past its faults";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryStep, InPlaceJoinCutShort,
                         ::testing::Values(StepCase{Call::Open, true}, StepCase{Call::Write, false},
                                           StepCase{Call::CopyRange, true},
                                           StepCase{Call::Close, true}, StepCase{Call::Sync, true},
                                           StepCase{Call::Rename, true},
                                           StepCase{Call::Unlink, true},
                                           StepCase{Call::Truncate, true},
                                           StepCase{Call::Write, true, kSmallPartKib},
                                           StepCase{Call::Truncate, true, kSmallPartKib}),
                         StepName);

// A part the spare parts can rebuild is rebuilt before the check the join begins with.
TEST_F(InPlaceJoin, RebuildsADamagedPartFromTheSparePartsFirst) {
  source = RandomBytes(3 * kPartKib * 1024 + 11, 9);
  WriteFile(dir / "data", source);
  TFileSplitter splitter;
  splitter.SetFileName(dir / "data");
  splitter.SetPartSize(kPartKib);
  splitter.SpareParts = 1;
  splitter.Split();
  ASSERT_TRUE(splitter.Outcome.Succeeded()) << splitter.Outcome.Message;
  std::filesystem::remove(dir / "data");
  Bytes part = ReadFile(dir / "data.002");
  part[100] ^= 0x40;
  WriteFile(dir / "data.002", part);
  ASSERT_TRUE(Join().Succeeded()) << joiner->Outcome.Message;
  EXPECT_NE(joiner->Outcome.Message.find("rebuilt data.002 from the spare parts"),
            std::string::npos)
      << joiner->Outcome.Message;
  EXPECT_EQ(ReadFile(dir / "data"), source);
  for (int k = 1; k <= 4; ++k)
    EXPECT_FALSE(Exists(PartName(dir / "data", k))) << k;
}

// Refused before any part is touched: no checksum file to check the parts with, or a part
// that the checksum file says is damaged.
TEST_F(InPlaceJoin, RefusesWhatItCannotCheck) {
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "a damaged part" : "no checksum file");
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      std::filesystem::remove_all(entry.path());
    MakeSet();
    if (damaged) {
      Bytes part = ReadFile(dir / "data.003");
      part[10] ^= 1;
      WriteFile(dir / "data.003", part);
    } else {
      std::filesystem::remove(dir / "data.sha256");
    }
    const std::vector<Bytes> before = {ReadFile(dir / "data.001"), ReadFile(dir / "data.002"),
                                       ReadFile(dir / "data.003"), ReadFile(dir / "data.004")};
    EXPECT_TRUE(Join().Failed());
    EXPECT_NE(joiner->Outcome.Message.find(damaged ? "data.003" : "checksum file"),
              std::string::npos)
        << joiner->Outcome.Message;
    for (int k = 1; k <= 4; ++k)
      EXPECT_EQ(ReadFile(PartName(dir / "data", k)), before[static_cast<std::size_t>(k - 1)]);
    EXPECT_FALSE(Exists(dir / "data"));
    EXPECT_FALSE(Exists(TJoinJournal::PathFor(dir / "data")));
  }
}

}  // namespace
}  // namespace fendro::test
