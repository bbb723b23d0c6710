// Every system call of a split, a join and a checksum run made to fail in turn: no crash,
// no leaked descriptor, sources unchanged, and the outcome each engine promises.
#include <cerrno>
#include <filesystem>

#include "Exceptions.h"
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
  const char* message;     // the text of the error raised for it
  bool kernelCopy = true;  // false: file-to-file copies go through the buffers
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << CallName(c.kind) << " errno " << c.error << (c.kernelCopy ? "" : " buffered");
}

std::string FaultName(const ::testing::TestParamInfo<FaultCase>& info) {
  return std::string(CallName(info.param.kind)) + "_errno" + std::to_string(info.param.error) +
         (info.param.kernelCopy ? "" : "_buffered");
}

// What a run let escape.
struct Outcome {
  bool raised = false;
  std::string message;
  int errorCode = 0;  // for EInOutError
};

template <typename Run>
Outcome Capture(Run run) {
  Outcome out;
  try {
    run();
  } catch (const EInOutError& e) {
    out = {true, e.Message(), e.ErrorCode};
  } catch (const Exception& e) {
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
    splitter.SetPartSize(kPartBlocks);
  };
  auto run = [&] { splitter.Split(); };
  auto check = [&](const Outcome& out, const std::string& path) {
    EXPECT_TRUE(ReadFile(src) == source) << "the source changed";
    // The record tells what the caller saw: the raised error or the message box.
    const TOutcome& record = splitter.Outcome;
    if (out.raised) {
      EXPECT_EQ(record.Result, c.error == ENOSPC ? rrDiskFull : rrFailed);
      EXPECT_EQ(record.Message, out.message);
      EXPECT_EQ(record.Path, path);
    } else if (!messages.empty()) {
      EXPECT_EQ(record.Result, rrDiskFull);
      EXPECT_EQ(record.Message, messages.back());
    } else {
      EXPECT_EQ(record.Result, rrDone) << record.Message;
    }
    if (c.kind == Call::PathStat || c.kind == Call::Unlink) {
      // An old part that looks absent or stays is overwritten by the new set.
      EXPECT_FALSE(out.raised) << out.message;
      EXPECT_EQ(SetSize(base), static_cast<std::int64_t>(kSourceSize));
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
      // Either the disk-space message or "Disk full" from a close; never a success.
      const bool reported = messages == std::vector<std::string>{"Error: out of disk space"};
      EXPECT_NE(reported, out.raised) << out.message;
      if (reported) {
        EXPECT_EQ(beeps, std::vector<int>{-1});
      }
      if (out.raised) {
        EXPECT_EQ(out.message, "Disk full");
        EXPECT_EQ(out.errorCode, ENOSPC);
      }
      EXPECT_LT(SetSize(base), static_cast<std::int64_t>(kSourceSize));
      return;
    }
    EXPECT_TRUE(out.raised);
    EXPECT_EQ(out.message, c.message);
    EXPECT_EQ(out.errorCode, c.error);
    EXPECT_TRUE(messages.empty());
  };
  ForEachCall(setup, run, check);
}

INSTANTIATE_TEST_SUITE_P(Calls, SplitFaults,
                         ::testing::Values(FaultCase{Call::Open, EIO, "I/O error 5"},
                                           FaultCase{Call::Open, EACCES, "File access denied"},
                                           FaultCase{Call::Open, EMFILE, "Too many open files"},
                                           FaultCase{Call::CopyRange, EIO, "I/O error 5"},
                                           FaultCase{Call::CopyRange, ENOSPC, ""},
                                           FaultCase{Call::Read, EIO, "I/O error 5", false},
                                           FaultCase{Call::Write, EIO, "I/O error 5", false},
                                           FaultCase{Call::Write, ENOSPC, "Disk full", false},
                                           FaultCase{Call::Close, EIO, "I/O error 5"},
                                           FaultCase{Call::FileStat, EIO, "I/O error 5"},
                                           FaultCase{Call::PathStat, EIO, ""},
                                           FaultCase{Call::Unlink, EACCES, ""}),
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
  auto run = [&] {
    try {
      joiner.Join();
    } catch (const Exception& e) {
      ADD_FAILURE() << "the joiner raised " << e.Message();
    }
  };
  auto check = [&](const Outcome&, const std::string& path) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      EXPECT_TRUE(ReadFile(PartName(base, static_cast<int>(i + 1))) == parts[i]);
    }
    const TOutcome& record = joiner.Outcome;
    if (joiner.HasError) {
      EXPECT_TRUE(record.Result == rrFailed || record.Result == rrDiskFull) << record.Result;
      EXPECT_EQ(record.Message, joiner.ErrorMessage);
      if (c.kind != Call::PathStat && c.error != ENOSPC) {
        EXPECT_EQ(record.Path, path);
      }
    } else {
      EXPECT_EQ(record.Result, rrDone);
    }
    if (c.kind == Call::PathStat) {
      // A part that looks absent ends the set there, or the chosen file is gone.
      if (joiner.HasError) {
        EXPECT_EQ(joiner.ErrorMessage, "splitfilename does not exist");
        EXPECT_FALSE(Exists(dest));
        return;
      }
      const Bytes joined = ReadFile(dest);
      bool wholeParts = false;
      for (std::size_t k = 1; k <= parts.size(); ++k) {
        if (joined == Concat({parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(k)})) {
          wholeParts = true;
        }
      }
      EXPECT_TRUE(wholeParts) << "the output is no run of whole parts";
      return;
    }
    if (c.kind == Call::CopyRange && c.error == ENOSPC) {
      // The kernel's copy gave up; the same bytes written through the buffer got through.
      EXPECT_FALSE(joiner.HasError) << joiner.ErrorMessage;
      EXPECT_TRUE(ReadFile(dest) == Concat(parts));
      return;
    }
    EXPECT_TRUE(joiner.HasError);
    if (c.kind == Call::Write && c.error == ENOSPC) {
      EXPECT_TRUE(joiner.ErrorMessage == "Destination drive full, write protected or not ready" ||
                  joiner.ErrorMessage == "Disk full")
          << joiner.ErrorMessage;
    } else {
      EXPECT_EQ(joiner.ErrorMessage, c.message);
    }
    if (c.kind == Call::Open && path == PartName(base, 1)) {
      EXPECT_FALSE(Exists(dest)) << "created although the first part did not open";
    }
  };
  ForEachCall(setup, run, check);
}

INSTANTIATE_TEST_SUITE_P(Calls, JoinFaults,
                         ::testing::Values(FaultCase{Call::Open, EIO, "I/O error 5"},
                                           FaultCase{Call::Open, EACCES, "File access denied"},
                                           FaultCase{Call::CopyRange, EIO, "I/O error 5"},
                                           FaultCase{Call::CopyRange, ENOSPC, ""},
                                           FaultCase{Call::Read, EIO, "I/O error 5", false},
                                           FaultCase{Call::Write, EIO, "I/O error 5", false},
                                           FaultCase{Call::Write, ENOSPC, "Disk full", false},
                                           FaultCase{Call::Close, EIO, "I/O error 5"},
                                           FaultCase{Call::PathStat, EIO, ""}),
                         FaultName);

class ChecksumFaults : public FaultTest {
 protected:
  const std::string single = dir / "single.bin";
  const std::string base = dir / "set.bin";
  const Bytes whole = RandomBytes(kSourceSize, 5);
  const std::vector<Bytes> parts = {RandomBytes(3000, 6), RandomBytes(300 * 1024, 7),
                                    RandomBytes(5, 8)};

  void Check(const TChecksum& sum, const Outcome& out, const std::string& path,
             const std::string& lastFile) {
    const FaultCase c = GetParam();
    if (c.kind == Call::PathStat) {
      EXPECT_EQ(sum.Outcome.Result, rrDone);
    } else {
      // Any byte left unread fails the run, whichever part it was in.
      EXPECT_EQ(sum.Outcome.Result, rrFailed);
      EXPECT_EQ(sum.Outcome.Message, c.message);
      EXPECT_EQ(sum.Outcome.Path, path);
    }
    if (c.kind == Call::Open) {
      EXPECT_TRUE(out.raised);
      EXPECT_EQ(out.message, c.message);
      EXPECT_EQ(out.errorCode, c.error);
      EXPECT_FALSE(sum.HasError) << sum.ErrorMessage;
      return;
    }
    EXPECT_FALSE(out.raised) << out.message;
    if (c.kind == Call::PathStat) {
      EXPECT_FALSE(sum.HasError) << sum.ErrorMessage;
      return;
    }
    // A failure is recorded; the next part of a set starts afresh and clears it.
    EXPECT_EQ(sum.HasError, path == lastFile) << sum.ErrorMessage;
    if (sum.HasError) {
      EXPECT_EQ(sum.ErrorMessage, c.message);
    }
  }
};

TEST_P(ChecksumFaults, SingleFile) {
  TChecksum sum;
  auto setup = [&] { WriteFile(single, whole); };
  auto run = [&] {
    sum.SetFileName(single);
    sum.Calculate();
  };
  auto check = [&](const Outcome& out, const std::string& path) {
    EXPECT_TRUE(ReadFile(single) == whole);
    Check(sum, out, path, single);
  };
  ForEachCall(setup, run, check);
}

TEST_P(ChecksumFaults, SetOfThreeParts) {
  TChecksum sum;
  auto setup = [&] { WriteSet(base, parts); };
  auto run = [&] {
    sum.SetFileName(base + ".001");
    sum.Calculate();
  };
  auto check = [&](const Outcome& out, const std::string& path) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      EXPECT_TRUE(ReadFile(PartName(base, static_cast<int>(i + 1))) == parts[i]);
    }
    Check(sum, out, path, PartName(base, 3));
  };
  ForEachCall(setup, run, check);
}

INSTANTIATE_TEST_SUITE_P(Calls, ChecksumFaults,
                         ::testing::Values(FaultCase{Call::Open, EIO, "I/O error 5"},
                                           FaultCase{Call::Open, ENOENT, "File not found"},
                                           FaultCase{Call::Read, EIO, "I/O error 5"},
                                           FaultCase{Call::Close, EIO, "I/O error 5"},
                                           FaultCase{Call::PathStat, EIO, ""}),
                         FaultName);

}  // namespace
}  // namespace fendro::test
