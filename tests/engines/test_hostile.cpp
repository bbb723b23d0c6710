// Directories that break sets or lay traps for the engines, made for real: gaps, links,
// hard links, FIFOs, directories, stale parts, sizes that lie and unreadable sources.
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Exceptions.h"
#include "MChecksum.h"
#include "MJoin.h"
#include "MSplit.h"
#include "test_support.h"

namespace fendro::test {
namespace {

namespace fs = std::filesystem;

// What a test puts at a path.
enum class Thing {
  Nothing,
  Directory,
  Fifo,
  DanglingLink,
  LinkToSource,
  HardLinkToSource,
  LinkToDevNull,
  LinkToOther
};

const char* ThingName(Thing t) {
  switch (t) {
    case Thing::Nothing:
      return "nothing";
    case Thing::Directory:
      return "directory";
    case Thing::Fifo:
      return "fifo";
    case Thing::DanglingLink:
      return "dangling_link";
    case Thing::LinkToSource:
      return "link_to_source";
    case Thing::HardLinkToSource:
      return "hard_link_to_source";
    case Thing::LinkToDevNull:
      return "link_to_dev_null";
    case Thing::LinkToOther:
      return "link_to_other";
  }
  return "?";
}

void Put(Thing t, const std::string& path, const std::string& source, const std::string& other) {
  fs::remove_all(path);
  switch (t) {
    case Thing::Nothing:
      break;
    case Thing::Directory:
      fs::create_directory(path);
      break;
    case Thing::Fifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      break;
    case Thing::DanglingLink:
      fs::create_symlink(other + ".nowhere", path);
      break;
    case Thing::LinkToSource:
      fs::create_symlink(source, path);
      break;
    case Thing::HardLinkToSource:
      fs::create_hard_link(source, path);
      break;
    case Thing::LinkToDevNull:
      fs::create_symlink("/dev/null", path);
      break;
    case Thing::LinkToOther:
      fs::create_symlink(other, path);
      break;
  }
}

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Gaps: whatever stands where part 3 should be, parts that follow it fail the set.

struct GapCase {
  Thing third;
  int last;  // the highest part present behind it
  const char* following;
};

void PrintTo(const GapCase& c, std::ostream* os) {
  *os << ThingName(c.third) << " up to " << c.last;
}

class Gaps : public EngineTest, public ::testing::WithParamInterface<GapCase> {};

TEST_P(Gaps, FailAnalysisAndRunBeforeAnythingIsWritten) {
  const GapCase c = GetParam();
  const std::string base = dir / "movie.avi";
  std::vector<Bytes> parts;
  for (int k = 1; k <= c.last; ++k)
    parts.push_back(RandomBytes(1500, static_cast<std::uint32_t>(k)));
  WriteSet(base, parts);
  Put(c.third, PartName(base, 3), base + ".001", dir / "elsewhere");
  fs::create_directory(dir / "out");
  std::string following = c.following;
  for (std::string::size_type at; (at = following.find("$/")) != std::string::npos;)
    following.replace(at, 2, dir.Path());
  const std::string message = "Part " + PartName(base, 3) + " is missing (" + following + ")";

  TJoiner joiner;
  joiner.SetSplitFileName(base + ".001");
  EXPECT_TRUE(joiner.HasError);
  EXPECT_EQ(joiner.ErrorMessage, message);
  joiner.SetOutputDir(dir / "out");
  joiner.Join();
  EXPECT_EQ(joiner.ErrorMessage, message);
  EXPECT_EQ(joiner.Outcome.Result, rrFailed);
  EXPECT_EQ(joiner.Outcome.Message, message);
  EXPECT_EQ(joiner.Outcome.Path, PartName(base, 3));
  EXPECT_TRUE(fs::is_empty(dir / "out"));

  TChecksum sum;
  sum.SetFileName(base + ".001");
  EXPECT_EQ(sum.ErrorMessage, message);
  sum.ClearError();
  sum.Calculate();
  EXPECT_TRUE(sum.HasError);
  EXPECT_EQ(sum.ErrorMessage, message);
  EXPECT_EQ(sum.Outcome.Result, rrFailed);
  EXPECT_EQ(sum.Outcome.Path, PartName(base, 3));
}

std::string GapName(const ::testing::TestParamInfo<GapCase>& param) {
  return CaseName(param.index, ThingName(param.param.third));
}

INSTANTIATE_TEST_SUITE_P(
    Middle, Gaps,
    ::testing::Values(GapCase{Thing::Nothing, 6, "$/movie.avi.004 to $/movie.avi.006 follow"},
                      GapCase{Thing::Nothing, 4, "$/movie.avi.004 follows"},
                      GapCase{Thing::Directory, 5, "$/movie.avi.004 to $/movie.avi.005 follow"},
                      GapCase{Thing::Fifo, 4, "$/movie.avi.004 follows"},
                      GapCase{Thing::DanglingLink, 6, "$/movie.avi.004 to $/movie.avi.006 follow"}),
    GapName);

TEST_F(EngineTest, OddEntryAfterTheLastPartIsNoGap) {
  const std::string base = dir / "x.bin";
  const std::vector<Bytes> parts = {RandomBytes(1024, 1), RandomBytes(10, 2)};
  WriteSet(base, parts);
  // Not the set's parts: a directory at the next number, names that PartFileName never gives.
  fs::create_directory(PartName(base, 3));
  WriteFile(base + ".0004", TextBytes("x"));
  WriteFile(base + ".05", TextBytes("x"));
  WriteFile(base + ".4a", TextBytes("x"));
  TJoiner joiner;
  joiner.SetSplitFileName(base + ".001");
  EXPECT_FALSE(joiner.HasError) << joiner.ErrorMessage;
  joiner.SetOutputDir(dir / "");
  joiner.Join();
  EXPECT_EQ(joiner.Outcome.Result, rrDone) << joiner.Outcome.Message;
  EXPECT_TRUE(ReadFile(base) == Concat(parts));
}

// Split: what stands in the way of a part is replaced when it is a link, refused before
// anything is deleted or written otherwise; the source is never written.

struct WayCase {
  Thing second;         // at part 2
  const char* refusal;  // the text before ": path", or "" when the split goes through
};

void PrintTo(const WayCase& c, std::ostream* os) {
  *os << ThingName(c.second);
}

class SplitInTheWay : public EngineTest, public ::testing::WithParamInterface<WayCase> {};

TEST_P(SplitInTheWay, NeverWritesThroughOrIntoIt) {
  const WayCase c = GetParam();
  const std::string src = dir / "x";
  const std::string other = dir / "other";
  const Bytes source = RandomBytes(3 * 4096 + 7, 3);
  WriteFile(src, source);
  WriteFile(other, TextBytes("not a part"));
  WriteFile(PartName(src, 1), TextBytes("old 1"));
  Put(c.second, PartName(src, 2), src, other);
  TFileSplitter splitter;
  splitter.SetFileName(src);
  splitter.SetPartSize(4);
  splitter.Split();
  const std::string raised = PassedFailure(splitter.Outcome);
  EXPECT_TRUE(ReadFile(src) == source) << "the source changed";
  EXPECT_TRUE(ReadFile(other) == TextBytes("not a part"));
  EXPECT_FALSE(Exists(other + ".nowhere"));
  if (*c.refusal != '\0') {
    EXPECT_EQ(raised, std::string(c.refusal) + ": " + PartName(src, 2));
    EXPECT_EQ(splitter.Outcome.Result, rrFailed);
    EXPECT_EQ(splitter.Outcome.Path, PartName(src, 2));
    EXPECT_TRUE(ReadFile(PartName(src, 1)) == TextBytes("old 1")) << "deleted before refusing";
    return;
  }
  EXPECT_EQ(raised, "");
  EXPECT_EQ(splitter.Outcome.Result, rrDone);
  EXPECT_EQ(fs::symlink_status(PartName(src, 2)).type(), fs::file_type::regular);
  Bytes joined;
  for (int k = 1; k <= 4; ++k) {
    const Bytes part = ReadFile(PartName(src, k));
    joined.insert(joined.end(), part.begin(), part.end());
  }
  EXPECT_TRUE(joined == source);
}

std::string WayName(const ::testing::TestParamInfo<WayCase>& param) {
  return CaseName(param.index, ThingName(param.param.second));
}

INSTANTIATE_TEST_SUITE_P(
    Part2, SplitInTheWay,
    ::testing::Values(WayCase{Thing::LinkToSource, ""}, WayCase{Thing::LinkToDevNull, ""},
                      WayCase{Thing::DanglingLink, ""}, WayCase{Thing::LinkToOther, ""},
                      WayCase{Thing::HardLinkToSource, kFileBeingRead},
                      WayCase{Thing::Fifo, kNotRegularFile},
                      WayCase{Thing::Directory, "I/O error 21 (Is a directory)"}),
    WayName);

// The message of the I/O error that a split into parts of 1 block raised, recorded the
// same in its outcome; "" when none.
std::string FailedSplit(const std::string& src) {
  TFileSplitter splitter;
  splitter.SetFileName(src);
  splitter.SetPartSize(1);
  splitter.Split();
  if (PassedFailure(splitter.Outcome).empty())
    return "";
  return splitter.Outcome.Result == rrFailed && splitter.Outcome.Error.Kind != TErrorKind::None
             ? splitter.Outcome.Message
             : "outcome differs: " + splitter.Outcome.Message;
}

// FailedSplit(src) in a child process running as nobody: 0 when it raised expected, 1 when
// it raised nothing or something else, 3 when the child could not become nobody.
int SplitAsNobody(const passwd& nobody, const std::string& src, const std::string& expected) {
  const pid_t pid = ::fork();
  if (pid < 0)
    return -1;
  if (pid == 0) {
    if (::setgid(nobody.pw_gid) != 0 || ::setuid(nobody.pw_uid) != 0)
      ::_exit(3);
    ::_exit(FailedSplit(src) == expected ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

TEST_F(EngineTest, SplitRefusesSourceThatIsNoFile) {
  const std::string src = dir / "pipe";
  ASSERT_EQ(::mkfifo(src.c_str(), 0600), 0);
  WriteFile(PartName(src, 1), TextBytes("old 1"));
  EXPECT_EQ(FailedSplit(src), std::string(kNotRegularFile) + ": " + src);
  EXPECT_TRUE(ReadFile(PartName(src, 1)) == TextBytes("old 1"));
}

TEST_F(EngineTest, ChecksumOfNoFileFailsWithoutBlocking) {
  const std::string fifo = dir / "pipe";
  const std::string directory = dir / "folder";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(directory);
  for (const auto& [path, message] :
       {std::pair{fifo, std::string(kNotRegularFile) + ": " + fifo},
        std::pair{directory, "I/O error 21 (Is a directory): " + directory}}) {
    TChecksum sum;
    sum.SetFileName(path);
    sum.Calculate();
    EXPECT_EQ(sum.Outcome.Result, rrFailed);
    EXPECT_EQ(sum.ErrorMessage, message);
  }
}

// Join: any entry at the output's name, put there before the analysis or during the run,
// takes the name: the join moves on to NAME.joined and leaves the entry as it was.

struct TakenCase {
  Thing thing;
  bool duringRun;  // put there at the run's first block, after the analysis chose the name
};

void PrintTo(const TakenCase& c, std::ostream* os) {
  *os << ThingName(c.thing) << (c.duringRun ? " during the run" : " before the analysis");
}

class JoinNameTaken : public EngineTest, public ::testing::WithParamInterface<TakenCase> {};

TEST_P(JoinNameTaken, ByAnyEntryMovesTheJoinOn) {
  const TakenCase c = GetParam();
  const std::string base = dir / "set.bin";
  const std::string other = dir / "other";
  const std::vector<Bytes> parts = {RandomBytes(2048, 4), RandomBytes(99, 5)};
  WriteSet(base, parts);
  WriteFile(other, TextBytes("not the output"));
  fs::create_directory(dir / "out");
  const std::string output = dir / "out/set.bin";
  TJoiner joiner;
  joiner.SetOutputDir(dir / "out");
  if (!c.duringRun)
    Put(c.thing, output, base + ".001", other);
  joiner.SetSplitFileName(base + ".001");
  EXPECT_EQ(joiner.OutputFileName, c.duringRun ? output : output + ".joined");
  joiner.OnProgress = [&](const std::string&) {
    if (c.duringRun && !Exists(output))
      Put(c.thing, output, base + ".001", other);
  };
  const fs::file_type kind = [&] {
    if (c.duringRun)
      return c.thing == Thing::Directory ? fs::file_type::directory
             : c.thing == Thing::Fifo    ? fs::file_type::fifo
                                         : fs::file_type::symlink;
    return fs::symlink_status(output).type();
  }();
  joiner.Join();
  EXPECT_FALSE(joiner.HasError) << joiner.ErrorMessage;
  EXPECT_EQ(joiner.Outcome.Path, output + ".joined");
  EXPECT_TRUE(ReadFile(output + ".joined") == Concat(parts));
  EXPECT_EQ(fs::symlink_status(output).type(), kind) << "the entry in the way was replaced";
  EXPECT_TRUE(ReadFile(other) == TextBytes("not the output"));
  EXPECT_FALSE(Exists(other + ".nowhere"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 2)
      << "a temporary file stayed";
}

INSTANTIATE_TEST_SUITE_P(Output, JoinNameTaken, ::testing::ValuesIn([] {
                           std::vector<TakenCase> cases;
                           for (const Thing thing :
                                {Thing::DanglingLink, Thing::LinkToDevNull, Thing::LinkToOther,
                                 Thing::Fifo, Thing::Directory}) {
                             for (const bool duringRun : {false, true})
                               cases.push_back({thing, duringRun});
                           }
                           return cases;
                         }()),
                         [](const auto& i) {
                           return CaseName(i.index,
                                           std::string(ThingName(i.param.thing)) +
                                               (i.param.duringRun ? "_during_run" : "_before"));
                         });

// Parts of an older set: every one goes, whatever gap precedes it.

struct StaleCase {
  std::vector<int> old;   // part numbers of the older set
  std::vector<int> left;  // the ones left after a split into 5 parts
  bool joins;             // the new set joins (no gap behind it)
};

void PrintTo(const StaleCase& c, std::ostream* os) {
  *os << "older parts";
  for (const int n : c.old)
    *os << " " << n;
}

class StaleParts : public EngineTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleParts, NoneFollowsTheNewSet) {
  const StaleCase c = GetParam();
  const std::string src = dir / "x";
  const Bytes source = RandomBytes(5 * 2048, 6);
  WriteFile(src, source);
  for (const int k : c.old)
    WriteFile(PartName(src, k), TextBytes("old"));
  TFileSplitter splitter;
  splitter.SetFileName(src);
  splitter.SetPartSize(2);
  splitter.Split();
  for (int k = 6; k <= 12; ++k) {
    const bool left = std::find(c.left.begin(), c.left.end(), k) != c.left.end();
    EXPECT_EQ(Exists(PartName(src, k)), left) << k;
  }
  fs::create_directory(dir / "out");
  TJoiner joiner;
  joiner.SetSplitFileName(src + ".001");
  joiner.SetOutputDir(dir / "out");
  joiner.Join();
  EXPECT_EQ(joiner.Outcome.Result, c.joins ? rrDone : rrFailed) << joiner.ErrorMessage;
  if (c.joins) {
    EXPECT_TRUE(ReadFile(dir / "out/x") == source);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Older, StaleParts,
    ::testing::Values(StaleCase{{1, 2, 3, 4, 6, 7, 8, 9, 10}, {}, true},  // .005 was missing
                      StaleCase{{1, 2, 3, 4, 5, 6, 7}, {}, true},
                      StaleCase{{6, 7, 9, 10}, {}, true},  // behind a gap: deleted too
                      StaleCase{{1, 3, 12}, {}, true}));

// An older part that cannot be deleted (another's, in a sticky directory) fails the split
// before anything is written: it would be joined onto the new set.
TEST_F(EngineTest, AnOlderPartThatStaysFailsTheSplit) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "a part of another user's needs root to make";
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr)
    GTEST_SKIP() << "no user nobody to run as";
  const std::string src = dir / "x";
  WriteFile(src, RandomBytes(3 * 1024, 8));
  WriteFile(PartName(src, 1), TextBytes("old 1"));
  WriteFile(PartName(src, 5), TextBytes("old 5, behind a gap"));
  for (const std::string& path : {src, PartName(src, 1)})
    ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(::chmod(dir.Path().c_str(), 01777), 0);
  const std::string expected =
      "Cannot delete " + PartName(src, 5) + ", part of an older set: File access denied";
  EXPECT_EQ(SplitAsNobody(*nobody, src, expected), 0)
      << "1: no or another error, 3: no change of user";
  // Only older parts are left; the next split that may delete them removes them.
  EXPECT_FALSE(Exists(PartName(src, 1)));
  EXPECT_TRUE(ReadFile(PartName(src, 5)) == TextBytes("old 5, behind a gap"));
  EXPECT_EQ(FailedSplit(src), "");
  EXPECT_FALSE(Exists(PartName(src, 5)));
}

// A size of 0 that is no end: such a file is split to its end.

TEST_F(EngineTest, SourceOfReportedSizeZeroIsSplitToItsEnd) {
  const std::string src = "/proc/cpuinfo";
  const Bytes content = ReadAll(src);
  ASSERT_GT(content.size(), 2048u);
  ASSERT_EQ(fs::file_size(src), 0u);
  TFileSplitter splitter;
  splitter.SetFileName(src);
  splitter.SetOutputDir(dir.Path());
  splitter.SetPartSize(1);
  splitter.Split();
  EXPECT_EQ(splitter.Outcome.Result, rrDone);
  EXPECT_EQ(splitter.Progress.BytesTotal, -1);
  EXPECT_EQ(splitter.Progress.BytesDone, static_cast<std::int64_t>(content.size()));
  Bytes joined;
  for (int k = 1; Exists(PartName(dir / "cpuinfo", k)); ++k) {
    const Bytes part = ReadFile(PartName(dir / "cpuinfo", k));
    joined.insert(joined.end(), part.begin(), part.end());
  }
  EXPECT_TRUE(joined == content);
}

// An unreadable source, as a user who may not read it: the older set stays.

TEST_F(EngineTest, UnreadableSourceLeavesOlderSet) {
  const std::string src = dir / "secret";
  WriteFile(src, RandomBytes(5000, 7));
  WriteSet(src, {TextBytes("old 1"), TextBytes("old 2")});
  ASSERT_EQ(::chmod(src.c_str(), 0), 0);
  const std::string expected = "File access denied: " + src;
  if (::geteuid() != 0) {
    EXPECT_EQ(FailedSplit(src), expected);
  } else {
    // Root reads anything: the split runs as nobody, who may delete the old parts.
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr)
      GTEST_SKIP() << "no user nobody to run as";
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    EXPECT_EQ(SplitAsNobody(*nobody, src, expected), 0)
        << "1: no or another error, 3: no change of user";
  }
  EXPECT_TRUE(ReadFile(PartName(src, 1)) == TextBytes("old 1"));
  EXPECT_TRUE(ReadFile(PartName(src, 2)) == TextBytes("old 2"));
}

}  // namespace
}  // namespace fendro::test
