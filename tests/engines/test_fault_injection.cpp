// Every system call of a split, a join and a checksum run made to fail in turn: no crash,
// no leaked descriptor, sources unchanged, and the outcome each engine promises.
#include <cerrno>
#include <filesystem>
#include <regex>

#include "Exceptions.h"
#include "Files.h"
#include "MChecksum.h"
#include "MJoin.h"
#include "MSplit.h"
#include "fake_system_calls.h"
#include "test_support.h"

namespace fendro::test {
namespace {

struct FaultCase {
  Call kind;
  int error;
  const char* message;      // the text of the error raised for it
  bool kernelCopy = true;   // false: file-to-file copies go through the buffers
  bool smallParts = false;  // a split's parts small enough to be written from its buffer
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << CallName(c.kind) << " errno " << c.error << (c.kernelCopy ? "" : " buffered")
      << (c.smallParts ? " small parts" : "");
}

constexpr char kEio[] = "I/O error 5 (Input/output error)";

// The faults that a split and a join both meet, and more.
std::vector<FaultCase> CopyFaults(const std::vector<FaultCase>& more) {
  std::vector<FaultCase> cases = {{Call::Open, EIO, kEio},
                                  {Call::Open, EACCES, "File access denied"},
                                  {Call::CopyRange, EIO, kEio},
                                  {Call::CopyRange, ENOSPC, ""},
                                  {Call::Read, EIO, kEio, false},
                                  {Call::Write, EIO, kEio, false},
                                  {Call::Write, ENOSPC, "Disk full", false},
                                  {Call::Close, EIO, kEio}};
  cases.insert(cases.end(), more.begin(), more.end());
  return cases;
}

std::string FaultName(const ::testing::TestParamInfo<FaultCase>& info) {
  return std::string(CallName(info.param.kind)) + "_errno" + std::to_string(info.param.error) +
         (info.param.kernelCopy ? "" : "_buffered") + (info.param.smallParts ? "_small" : "");
}

// What a run let escape.
struct Outcome {
  bool raised = false;
  std::string message;
  int errorCode = 0;  // for EInOutError
};

// What the caller of a run sees: a failure the run passes to it (TOutcome::Passes), read
// from the outcome the run returns. Nothing is raised out of a run.
template <typename Run>
Outcome Capture(Run run) {
  Outcome out;
  try {
    const TOutcome& ended = run();
    if (ended.Failed() && ended.Passes)
      out = {true, ended.Message, ended.Error.Code};
  } catch (const Exception& e) {
    ADD_FAILURE() << "the run raised " << e.Message();
    out = {true, e.Message(), 0};
  }
  return out;
}

std::int64_t SetSize(const std::string& base) {
  std::int64_t total = 0;
  for (int k = 1; Exists(PartName(base, k)); ++k) {
    total += static_cast<std::int64_t>(std::filesystem::file_size(PartName(base, k)));
  }
  return total;
}

// A source larger than the file layer's chunk, so that writes happen both while a part is
// written and when it is closed.
constexpr std::size_t kSourceSize = 700 * 1024 + 17;
constexpr std::int32_t kPartBlocks = 300;
// Parts the kernel copies, so that its copy's faults are met.
static_assert(kPartBlocks * 1024 >= TUntypedFile::kLeastKernelCopy);
// Parts written straight from the source's buffer, and some that straddle its refills.
constexpr std::int32_t kSmallPartBlocks = 12;
static_assert(kSmallPartBlocks * 1024 < TUntypedFile::kLeastKernelCopy &&
              TUntypedFile::kChunkSize % (kSmallPartBlocks * 1024) != 0);

class FaultTest : public EngineTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  // Counts the calls of a clean run, then runs once failing each of them.
  template <typename Setup, typename Run, typename Check>
  void ForEachCall(Setup setup, Run run, Check check) {
    setup();
    FaultyCalls counter;
    counter.kernelCopy = GetParam().kernelCopy;
    {
      ScopedCalls scope(counter);
      const Outcome clean = Capture(run);
      ASSERT_FALSE(clean.raised) << clean.message;
    }
    const int count = counter.Count(GetParam().kind);
    ASSERT_GT(count, 0) << "no " << CallName(GetParam().kind) << " call to fail";
    for (int n = 1; n <= count; ++n) {
      SCOPED_TRACE(std::string(CallName(GetParam().kind)) + " #" + std::to_string(n) + " on " +
                   counter.PathOf(GetParam().kind, n));
      setup();
      const auto fds = OpenFds();
      FaultyCalls fake(GetParam().kind, n, GetParam().error);
      fake.kernelCopy = GetParam().kernelCopy;
      Outcome outcome;
      {
        ScopedCalls scope(fake);
        outcome = Capture(run);
      }
      EXPECT_TRUE(fake.Fired());
      EXPECT_EQ(OpenFds(), fds) << "a descriptor was left open";
      check(outcome, fake.PathOf(GetParam().kind, n));
      beeps.clear();
      messages.clear();
    }
  }
};

// A failed split's message without what it adds on the parts it wrote and deleted.
std::string WithoutDeletion(const std::string& message) {
  const std::size_t at = message.find("; the ");
  return at == std::string::npos ? message : message.substr(0, at);
}

class SplitFaults : public FaultTest {
 protected:
  const std::string src = dir / "src.bin";
  const std::string base = dir / "out/src.bin";
  const Bytes source = RandomBytes(kSourceSize, 1);
};

TEST_P(SplitFaults, IoErrorsPassToCaller) {
  const FaultCase c = GetParam();
  TFileSplitter splitter;
  auto setup = [&] {
    std::filesystem::remove_all(dir / "out");
    std::filesystem::create_directory(dir / "out");
    WriteFile(src, source);
    WriteSet(base, {TextBytes("old 1"), TextBytes("old 2")});
    splitter.SetFileName(src);
    splitter.SetOutputDir(dir / "out/");
    splitter.SetPartSize(c.smallParts ? kSmallPartBlocks : kPartBlocks);
  };
  auto run = [&]() -> const TOutcome& {
    splitter.Split();
    return splitter.Outcome;
  };
  auto check = [&](const Outcome& out, const std::string& path) {
    EXPECT_TRUE(ReadFile(src) == source) << "the source changed";
    // The record tells what the caller saw: the raised error or the message box.
    const TOutcome& record = splitter.Outcome;
    if (record.Result != rrDone) {
      // Nothing of the new set is left: only older parts that were never deleted.
      for (const auto& entry : std::filesystem::directory_iterator(dir / "out")) {
        const Bytes left = ReadFile(entry.path().string());
        EXPECT_TRUE(left == TextBytes("old 1") || left == TextBytes("old 2"))
            << entry.path() << " left behind";
      }
      // And the message says what went, when anything had been written.
      const std::string deleted = record.Message.substr(WithoutDeletion(record.Message).size());
      EXPECT_TRUE(deleted.empty() ||
                  std::regex_match(deleted, std::regex("; the (1 part written was|[0-9]+ parts "
                                                       "written were) deleted")))
          << record.Message;
    }
    if (path.find(".sha256.fendro-partial-") != std::string::npos) {
      // No checksum file is left, whole or in part, nor the parts it would have vouched for,
      // and the failure names it by its own name.
      EXPECT_FALSE(Exists(PartName(base, 1)));
      EXPECT_NE(record.Result, rrDone);
      EXPECT_EQ(record.Path, base + ".sha256");
      for (const auto& entry : std::filesystem::directory_iterator(dir / "out"))
        EXPECT_EQ(entry.path().filename().string().find("fendro-partial"), std::string::npos);
      EXPECT_FALSE(Exists(base + ".sha256"));
      return;
    }
    if (out.raised) {
      EXPECT_EQ(record.Result, c.error == ENOSPC ? rrDiskFull : rrFailed);
      EXPECT_EQ(record.Message, out.message);
      EXPECT_EQ(record.Path, path);
    } else if (record.Result == rrDiskFull) {
      EXPECT_TRUE(record.Message.starts_with("Error: out of disk space: ")) << record.Message;
    } else {
      EXPECT_EQ(record.Result, rrDone) << record.Message;
    }
    if (path.ends_with(".fendro-lock")) {
      // A lock file that cannot be made, checked or let go leaves the run unlocked, never
      // failed: no other run could write there either.
      EXPECT_FALSE(out.raised) << out.message;
      EXPECT_EQ(record.Result, rrDone);
      EXPECT_EQ(SetSize(base), static_cast<std::int64_t>(kSourceSize));
      return;
    }
    if (c.kind == Call::Unlink) {
      // An older part that stays would join in with the new set: nothing is written.
      EXPECT_TRUE(out.raised);
      EXPECT_EQ(WithoutDeletion(out.message),
                "Cannot delete " + path + ", part of an older set: File access denied");
      EXPECT_EQ(record.Path, path);
      EXPECT_TRUE(ReadFile(PartName(base, 2)) == TextBytes("old 2"));
      return;
    }
    if (c.kind == Call::CopyRange && c.error == ENOSPC) {
      // The kernel's copy gave up; the same bytes written through the buffer got through.
      EXPECT_FALSE(out.raised) << out.message;
      EXPECT_TRUE(messages.empty());
      Bytes joined;
      for (int k = 1; Exists(PartName(base, k)); ++k) {
        const Bytes part = ReadFile(PartName(base, k));
        joined.insert(joined.end(), part.begin(), part.end());
      }
      EXPECT_TRUE(joined == source) << "the set is not the source";
      return;
    }
    if (c.error == ENOSPC && c.kind == Call::Write) {
      // One message, naming the part that met the full disk, whichever write met it; the
      // window shows it, not the engine.
      EXPECT_FALSE(out.raised) << out.message;
      EXPECT_EQ(record.Result, rrDiskFull);
      EXPECT_EQ(WithoutDeletion(record.Message), "Error: out of disk space: " + path);
      EXPECT_TRUE(messages.empty());
      EXPECT_TRUE(beeps.empty());
      return;
    }
    EXPECT_TRUE(out.raised);
    EXPECT_EQ(WithoutDeletion(out.message), c.message + std::string(": ") + path);
    EXPECT_EQ(out.errorCode, c.error);
    EXPECT_TRUE(messages.empty());
    if (c.kind == Call::Open && path == src) {
      // The source failed before the older set was touched.
      EXPECT_TRUE(ReadFile(PartName(base, 1)) == TextBytes("old 1"));
      EXPECT_TRUE(ReadFile(PartName(base, 2)) == TextBytes("old 2"));
    }
  };
  ForEachCall(setup, run, check);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, SplitFaults,
    ::testing::ValuesIn(CopyFaults({{Call::Open, EMFILE, "Too many open files"},
                                    {Call::FileStat, EIO, kEio},
                                    {Call::Unlink, EACCES, ""},
                                    {Call::Write, EIO, kEio, true, true},
                                    {Call::Write, ENOSPC, "Disk full", true, true}})),
    FaultName);

class JoinFaults : public FaultTest {
 protected:
  const std::string base = dir / "set.bin";
  const std::string dest = dir / "out/set.bin";
  const std::vector<Bytes> parts = {RandomBytes(kPartBlocks * 1024, 2),
                                    RandomBytes(kPartBlocks * 1024, 3),
                                    RandomBytes(100 * 1024 + 17, 4)};
};

TEST_P(JoinFaults, ErrorsEndInErrorState) {
  const FaultCase c = GetParam();
  TJoiner joiner;
  auto setup = [&] {
    std::filesystem::remove_all(dir / "out");
    std::filesystem::create_directory(dir / "out");
    WriteSet(base, parts);
    joiner.SetSplitFileName(base + ".001");
    joiner.SetOutputDir(dir / "out");
  };
  auto run = [&]() -> const TOutcome& {
    joiner.Join();
    return joiner.Outcome;
  };
  auto check = [&](const Outcome&, const std::string& path) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      EXPECT_TRUE(ReadFile(PartName(base, static_cast<int>(i + 1))) == parts[i]);
    }
    // The user knows the output by its final name, not by the temporary one.
    const std::string concerned = path.find(".fendro-partial-") != std::string::npos ? dest : path;
    const TOutcome& record = joiner.Outcome;
    if (!joiner.HasError) {
      EXPECT_EQ(record.Result, rrDone);
      EXPECT_TRUE(ReadFile(dest) == Concat(parts)) << "a success that is not the whole set";
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "out"),
                              std::filesystem::directory_iterator()),
                1);
      return;
    }
    // A failed join leaves nothing: no partial output, no temporary file.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
    EXPECT_TRUE(record.Result == rrFailed || record.Result == rrDiskFull) << record.Result;
    EXPECT_EQ(record.Message, joiner.ErrorMessage);
    if (c.kind == Call::PathStat) {
      // A part that looks absent is a gap, a part gone since the start, or the chosen file.
      EXPECT_TRUE(joiner.ErrorMessage.rfind("Part ", 0) == 0 ||
                  joiner.ErrorMessage.rfind("File not found: ", 0) == 0 ||
                  joiner.ErrorMessage == "splitfilename does not exist: " + base + ".001")
          << joiner.ErrorMessage;
      return;
    }
    if (c.kind == Call::Write && c.error == ENOSPC) {
      EXPECT_TRUE(joiner.ErrorMessage ==
                      "Destination drive full, write protected or not ready: " + dest ||
                  joiner.ErrorMessage == "Disk full: " + dest)
          << joiner.ErrorMessage;
    } else {
      EXPECT_EQ(joiner.ErrorMessage, c.message + std::string(": ") + concerned);
    }
    EXPECT_EQ(record.Path, concerned);
  };
  ForEachCall(setup, run, check);
}

INSTANTIATE_TEST_SUITE_P(Calls, JoinFaults,
                         ::testing::ValuesIn(CopyFaults({{Call::PathStat, EIO, ""}})), FaultName);

class ChecksumFaults : public FaultTest {
 protected:
  const std::string single = dir / "single.bin";
  const std::string base = dir / "set.bin";
  const Bytes whole = RandomBytes(kSourceSize, 5);
  const std::vector<Bytes> parts = {RandomBytes(3000, 6), RandomBytes(300 * 1024, 7),
                                    RandomBytes(5, 8)};

  void Check(const TChecksum& sum, const Outcome& out, const std::string& path,
             std::int32_t expected) {
    const FaultCase c = GetParam();
    if (c.kind == Call::PathStat) {
      // A part that looks absent fails the run; otherwise the value is that of the whole.
      EXPECT_FALSE(out.raised) << out.message;
      if (sum.Outcome.Result == rrDone) {
        EXPECT_EQ(sum.Value, expected);
      } else {
        EXPECT_EQ(sum.Outcome.Result, rrFailed);
        EXPECT_TRUE(sum.HasError);
        EXPECT_EQ(sum.Outcome.Message, sum.ErrorMessage);
      }
      return;
    }
    // Any byte left unread fails the run, whichever part it was in, and the error stays.
    const std::string message = c.message + std::string(": ") + path;
    EXPECT_EQ(sum.Outcome.Result, rrFailed);
    EXPECT_EQ(sum.Outcome.Message, message);
    EXPECT_EQ(sum.Outcome.Path, path);
    if (c.kind == Call::Open) {
      EXPECT_TRUE(out.raised);
      EXPECT_EQ(out.message, message);
      EXPECT_EQ(out.errorCode, c.error);
      EXPECT_FALSE(sum.HasError) << sum.ErrorMessage;
      return;
    }
    EXPECT_FALSE(out.raised) << out.message;
    EXPECT_TRUE(sum.HasError);
    EXPECT_EQ(sum.ErrorMessage, message);
  }
};

TEST_P(ChecksumFaults, SingleFile) {
  TChecksum sum;
  auto setup = [&] { WriteFile(single, whole); };
  auto run = [&]() -> const TOutcome& {
    sum.SetFileName(single);
    sum.Calculate();
    return sum.Outcome;
  };
  auto check = [&](const Outcome& out, const std::string& path) {
    EXPECT_TRUE(ReadFile(single) == whole);
    Check(sum, out, path, OracleValue(whole));
  };
  ForEachCall(setup, run, check);
}

TEST_P(ChecksumFaults, SetOfThreeParts) {
  TChecksum sum;
  auto setup = [&] { WriteSet(base, parts); };
  auto run = [&]() -> const TOutcome& {
    sum.SetFileName(base + ".001");
    sum.Calculate();
    return sum.Outcome;
  };
  auto check = [&](const Outcome& out, const std::string& path) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      EXPECT_TRUE(ReadFile(PartName(base, static_cast<int>(i + 1))) == parts[i]);
    }
    Check(sum, out, path, OracleValue(Concat(parts)));
  };
  ForEachCall(setup, run, check);
}

INSTANTIATE_TEST_SUITE_P(Calls, ChecksumFaults,
                         ::testing::Values(FaultCase{Call::Open, EIO, kEio},
                                           FaultCase{Call::Open, ENOENT, "File not found"},
                                           FaultCase{Call::Read, EIO, kEio},
                                           FaultCase{Call::Close, EIO, kEio},
                                           FaultCase{Call::PathStat, EIO, ""}),
                         FaultName);

}  // namespace
}  // namespace fendro::test
