// Each engine's record of how its last run ended and how far it got, for finished and
// aborted runs of all three engines.
#include <filesystem>
#include <functional>
#include <new>

#include "Digest.h"
#include "Exceptions.h"
#include "Gui.h"
#include "MChecksum.h"
#include "MChecksumFile.h"
#include "MJoin.h"
#include "MSplit.h"
#include "MVerify.h"
#include "test_support.h"

namespace fendro::test {
namespace {

constexpr std::size_t kSize = 5 * 1024 + 300;  // parts of 2 blocks: 2048, 2048, 1324 bytes

struct RunCase {
  const char* engine;
  int abortAfterBlocks;  // 0: run to the end
  TRunResult result;
  std::int64_t bytesDone;
  std::int32_t part;         // the part in hand when the run ended
  const char* message = "";  // the outcome's text
};

void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.engine << ", abort after " << c.abortAfterBlocks << " blocks";
}

std::string EngineName(const ::testing::TestParamInfo<RunCase>& param) {
  return CaseName(param.index, param.param.engine);
}

class Outcomes : public EngineTest, public ::testing::WithParamInterface<RunCase> {
 protected:
  const std::string src = dir / "data.bin";
  const Bytes source = RandomBytes(kSize, 9);
};

TEST_P(Outcomes, RecordEndAndProgress) {
  const RunCase c = GetParam();
  WriteFile(src, source);
  TFileSplitter prepared;
  prepared.SetFileName(src);
  prepared.SetPartSize(2);
  prepared.Split();
  ASSERT_EQ(prepared.Outcome.Result, rrDone);

  TFileSplitter splitter;
  TJoiner joiner;
  TChecksum checksum;
  bool* aborted = nullptr;
  TOutcome* outcome = nullptr;
  TProgressInfo* progress = nullptr;
  std::function<void()> run;
  const std::string engine = c.engine;
  if (engine == "split") {
    splitter.SetFileName(src);
    splitter.SetOutputDir(dir / "");
    splitter.SetPartSize(2);
    aborted = &splitter.Aborted;
    outcome = &splitter.Outcome;
    progress = &splitter.Progress;
    run = [&] { splitter.Split(); };
  } else if (engine == "join") {
    joiner.SetSplitFileName(src + ".001");
    aborted = &joiner.Aborted;
    outcome = &joiner.Outcome;
    progress = &joiner.Progress;
    run = [&] { joiner.Join(); };
  } else {
    checksum.SetFileName(src + ".001");
    aborted = &checksum.Aborted;
    outcome = &checksum.Outcome;
    progress = &checksum.Progress;
    run = [&] { checksum.Calculate(); };
  }
  // A stale record from an earlier run must not survive the next one.
  outcome->Result = rrFailed;
  outcome->Message = "stale";
  int blocks = 0;
  SetProcessMessagesHook([&] {
    if (++blocks == c.abortAfterBlocks)
      *aborted = true;
  });
  run();
  EXPECT_EQ(outcome->Result, c.result) << outcome->Message;
  EXPECT_EQ(outcome->Message, c.message);
  EXPECT_EQ(progress->BytesDone, c.bytesDone);
  EXPECT_EQ(progress->BytesTotal, static_cast<std::int64_t>(kSize));
  EXPECT_EQ(progress->PartCount, 3);
  EXPECT_EQ(progress->Part, c.part);
}

INSTANTIATE_TEST_SUITE_P(Engines, Outcomes,
                         ::testing::Values(RunCase{"split", 0, rrDone, kSize, 3},
                                           RunCase{"split", 3, rrAborted, 3 * 1024, 2,
                                                   "Aborted; the 2 parts written were deleted"},
                                           RunCase{"join", 0, rrDone, kSize, 3,
                                                   "each part checked against data.bin.sha256"},
                                           RunCase{"join", 4, rrAborted, 3 * 1024, 2},
                                           RunCase{"checksum", 0, rrDone, kSize, 3},
                                           RunCase{"checksum", 4, rrAborted, 3 * 1024, 2}),
                         EngineName);

// A run works on its own copy of what the owner chose before it: a new choice meanwhile
// (here at the run's first part) changes nothing it reads or checks. The split's and the
// join's own tests hold them to this too.
class ChoiceDuringRun : public EngineTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ChoiceDuringRun, ChangesNothingTheRunReads) {
  const std::string a = dir / "a.bin";
  const std::string b = dir / "b.bin";
  const std::vector<Bytes> parts = {RandomBytes(3000, 1), RandomBytes(3000, 2), RandomBytes(7, 3)};
  WriteSet(a, parts);
  std::string list;
  for (int n = 1; n <= 3; ++n) {
    const Bytes& part = parts[static_cast<std::size_t>(n - 1)];
    list += FormatChecksumLine(DigestOf(dkSha256, std::string(part.begin(), part.end())),
                               "a.bin.00" + std::to_string(n));
  }
  WriteFile(a + ".sha256", TextBytes(list));
  // Another set, whose checksum file lists more parts, none of them right.
  WriteSet(b, {RandomBytes(10, 4)});
  std::string other;
  for (int n = 1; n <= 5; ++n)
    other += FormatChecksumLine(std::string(64, '0'), "b.bin.00" + std::to_string(n));
  WriteFile(b + ".sha256", TextBytes(other));
  if (std::string(GetParam()) == "checksum") {
    TChecksum sum;
    sum.SetFileName(a + ".001");
    sum.OnProgress = [&](const std::string&) { sum.SetFileName(b + ".001"); };
    sum.Calculate();
    EXPECT_EQ(sum.Outcome.Result, rrDone) << sum.Outcome.Message;
    EXPECT_EQ(sum.Value, OracleValue(Concat(parts)));
    return;
  }
  TVerifier verifier;
  verifier.SetFileName(a + ".001");
  verifier.OnProgress = [&](const std::string&) { verifier.SetFileName(b + ".001"); };
  verifier.Verify();
  EXPECT_EQ(verifier.Outcome.Message, "All 3 parts good");
  EXPECT_TRUE(verifier.AllGood());
}

INSTANTIATE_TEST_SUITE_P(Engines, ChoiceDuringRun, ::testing::Values("checksum", "verify"));

// The frame of every run: what a run's work raises becomes its outcome, named by the file it
// concerns, and the error state shows only a failure the engine records; nothing leaves it.
struct ScopeCase {
  const char* label;
  std::function<void()> work;
  TFailures failures;
  TRunResult result;
  const char* message;
  const char* path;
  bool hasError;  // the error state after the run
};

void PrintTo(const ScopeCase& c, std::ostream* os) {
  *os << c.label;
}

class RunScope : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(RunScope, EndsInOneOutcome) {
  const ScopeCase& c = GetParam();
  TOutcome outcome{rrFailed, "an earlier run", "old", false, {}, "stale"};
  bool aborted = true;
  TProgressInfo progress;
  progress.BytesDone = 7;
  TErrorState errors;
  errors.SetError("an earlier run");
  {
    TRunScope run(outcome, aborted, progress, c.failures, "reading", &errors);
    EXPECT_EQ(outcome.Result, rrNone);
    EXPECT_FALSE(errors.HasError);
    run.Start();
    EXPECT_FALSE(aborted);
    EXPECT_EQ(progress.BytesDone, 0);
    run.Current = "now.bin";
    EXPECT_NO_THROW(run.Do(c.work));
  }
  EXPECT_EQ(outcome.Result, c.result);
  EXPECT_EQ(outcome.Message, c.message);
  EXPECT_EQ(outcome.Path, c.path);
  EXPECT_EQ(outcome.Passes, c.result != rrDone && c.failures == TFailures::Pass);
  EXPECT_EQ(errors.HasError, c.hasError);
  EXPECT_EQ(errors.ErrorMessage, c.hasError ? c.message : "");
  EXPECT_EQ(outcome.Deleted, "");
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunScope,
    ::testing::Values(
        ScopeCase{"done", [] {}, TFailures::Recorded, rrDone, "", "", false},
        ScopeCase{"error recorded", [] { throw Exception("it broke"); }, TFailures::Recorded,
                  rrFailed, "it broke", "now.bin", true},
        ScopeCase{"error passed", [] { throw Exception("it broke"); }, TFailures::Pass, rrFailed,
                  "it broke", "now.bin", false},
        ScopeCase{"file error names its file", [] { RaiseInOutError(kErrorNotFound, "other.bin"); },
                  TFailures::Pass, rrFailed, "File not found: other.bin", "other.bin", false},
        ScopeCase{"full disk", [] { RaiseInOutError(kErrorDiskFull, "out.bin"); },
                  TFailures::Recorded, rrDiskFull, "Disk full: out.bin", "out.bin", true},
        ScopeCase{"out of memory", [] { throw std::bad_alloc(); }, TFailures::Recorded, rrFailed,
                  "Out of memory while reading now.bin", "now.bin", true}),
    [](const ::testing::TestParamInfo<ScopeCase>& param) {
      return CaseName(param.index, param.param.label);
    });

// A run that does not finish deletes what it wrote under final names, however it ended, and
// says so; a finished run, or a file released from the run, keeps it.
struct WrittenCase {
  const char* label;
  bool abort;
  bool fail;
  bool keep;
  std::vector<const char*> left;  // the files still there after the run
  const char* message;
  const char* deleted;
};

void PrintTo(const WrittenCase& c, std::ostream* os) {
  *os << c.label;
}

class RunFiles : public EngineTest, public ::testing::WithParamInterface<WrittenCase> {};

TEST_P(RunFiles, ARunThatDoesNotFinishDeletesWhatItWrote) {
  const WrittenCase& c = GetParam();
  // x.003 is a directory: it cannot be deleted as a file, and stays the run's.
  for (const char* name : {"x.001", "x.002", "x.sha256", "moved"})
    WriteFile(dir / name, TextBytes("new"));
  std::filesystem::create_directory(dir / "x.003");
  TOutcome outcome;
  bool aborted = false;
  TProgressInfo progress;
  {
    TRunScope run(outcome, aborted, progress, TFailures::Pass, "splitting");
    run.Start();
    run.Do([&] {
      run.Written.Add(dir / "x.001", "part");
      run.Written.Add(dir / "x.002", "part");
      run.Written.Add(dir / "never made", "part");
      run.Written.Add(dir / "moved", "part");
      run.Written.Release(dir / "moved");
      run.Written.Add(dir / "x.sha256", "checksum file");
      if (std::string(c.label) == "undeletable")
        run.Written.Add(dir / "x.003", "part");
      aborted = c.abort;
      if (c.fail)
        throw Exception("it broke");
      if (c.keep)
        run.Written.Keep();
    });
  }
  // "@" stands for the directory; a text ending in ": " is followed by the system's reason.
  const auto expect = [&](const std::string& actual, std::string text) {
    if (const std::size_t at = text.find('@'); at != std::string::npos)
      text.replace(at, 1, dir.Path());
    if (text.ends_with(": "))
      EXPECT_TRUE(actual.starts_with(text) && actual.size() > text.size()) << actual;
    else
      EXPECT_EQ(actual, text);
  };
  expect(outcome.Message, c.message);
  expect(outcome.Deleted, c.deleted);
  std::vector<std::string> left;
  for (const char* name : {"x.001", "x.002", "x.sha256", "moved"}) {
    if (Exists(dir / name))
      left.push_back(name);
  }
  EXPECT_EQ(left, std::vector<std::string>(c.left.begin(), c.left.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RunFiles,
    ::testing::Values(
        WrittenCase{
            "finished", false, false, true, {"x.001", "x.002", "x.sha256", "moved"}, "", ""},
        WrittenCase{"aborted",
                    true,
                    false,
                    false,
                    {"moved"},
                    "Aborted; the 2 parts and the checksum file written were deleted",
                    "the 2 parts and the checksum file written were deleted"},
        // Kept, then aborted: the abort came too late to undo a finished set.
        WrittenCase{"aborted after keeping",
                    true,
                    false,
                    true,
                    {"x.001", "x.002", "x.sha256", "moved"},
                    "",
                    ""},
        WrittenCase{"failed",
                    false,
                    true,
                    false,
                    {"moved"},
                    "it broke; the 2 parts and the checksum file written were deleted",
                    "the 2 parts and the checksum file written were deleted"},
        WrittenCase{"undeletable",
                    false,
                    true,
                    false,
                    {"moved"},
                    "it broke; of the 3 parts and the checksum file written, all but @x.003 were "
                    "deleted: ",
                    "of the 3 parts and the checksum file written, all but @x.003 were deleted: "}),
    [](const auto& i) { return CaseName(i.index, i.param.label); });

}  // namespace
}  // namespace fendro::test
