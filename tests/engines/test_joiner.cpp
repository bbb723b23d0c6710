// TJoiner: analysis of a set, output names, the copy loop, abort and the error state.
#include <filesystem>

#include <chrono>
#include <functional>
#include <utility>

#include "Digest.h"
#include "Exceptions.h"
#include "Files.h"
#include "Gui.h"
#include "MChecksum.h"
#include "MChecksumFile.h"
#include "MJoin.h"
#include "test_support.h"

namespace fendro::test {
namespace {

class Joiner : public EngineTest {
 protected:
  const std::string base = dir / "movie.avi";
  TJoiner joiner;
};

TEST_F(Joiner, NewJoiner) {
  EXPECT_EQ(joiner.SplitFileName, "");
  EXPECT_EQ(joiner.OutputDir, "");
  EXPECT_EQ(joiner.OutputFileName, "");
  EXPECT_EQ(joiner.BaseName, "");
  EXPECT_EQ(joiner.SourceDir, "");
  EXPECT_EQ(joiner.PartCount, 0);
  EXPECT_EQ(joiner.TotalSize, 0);
  EXPECT_EQ(joiner.FirstPartSize, 0);
  EXPECT_FALSE(joiner.HasError);
  EXPECT_FALSE(joiner.Aborted);
  EXPECT_FALSE(joiner.OnProgress);
}

TEST_F(Joiner, AnalysisDerivesNamesFromFirstPart) {
  WriteSet(base, {RandomBytes(2000, 1), RandomBytes(30, 2)});
  joiner.SetSplitFileName(base + ".001");
  EXPECT_FALSE(joiner.HasError);
  EXPECT_EQ(joiner.SplitFileName, base + ".001");
  EXPECT_EQ(joiner.SourceDir, dir.Path());
  EXPECT_EQ(joiner.OutputDir, dir.Path());
  EXPECT_EQ(joiner.BaseName, "movie.avi");
  EXPECT_EQ(joiner.OutputFileName, base);
  EXPECT_EQ(joiner.PartCount, 2);
  EXPECT_EQ(joiner.TotalSize, 2030);
  EXPECT_EQ(joiner.FirstPartSize, 2000);
}

TEST_F(Joiner, TakenNamesAreNeverOverwritten) {
  const Bytes part = RandomBytes(1500, 3);
  WriteSet(base, {part});
  WriteFile(base, TextBytes("the original"));
  joiner.SetSplitFileName(base + ".001");
  EXPECT_EQ(joiner.OutputFileName, base + ".joined");

  // Each taken name moves on to the next: NAME.joined, NAME.joined.2, NAME.joined.3, ...
  WriteFile(base + ".joined", TextBytes("an earlier join"));
  joiner.SetSplitFileName(base + ".001");
  EXPECT_EQ(joiner.OutputFileName, base + ".joined.2");
  WriteFile(base + ".joined.2", TextBytes("another"));
  joiner.SetSplitFileName(base + ".001");
  EXPECT_EQ(joiner.OutputFileName, base + ".joined.3");
  joiner.Join();
  EXPECT_FALSE(joiner.HasError) << joiner.ErrorMessage;
  EXPECT_TRUE(ReadFile(base + ".joined.3") == part);
  EXPECT_TRUE(ReadFile(base) == TextBytes("the original"));
  EXPECT_TRUE(ReadFile(base + ".joined") == TextBytes("an earlier join"));
  EXPECT_TRUE(ReadFile(base + ".joined.2") == TextBytes("another"));

  // A name taken after the analysis is not overwritten either: the next free one is used.
  joiner.SetSplitFileName(base + ".001");
  ASSERT_EQ(joiner.OutputFileName, base + ".joined.4");
  WriteFile(base + ".joined.4", TextBytes("taken meanwhile"));
  joiner.Join();
  EXPECT_FALSE(joiner.HasError) << joiner.ErrorMessage;
  EXPECT_TRUE(ReadFile(base + ".joined.4") == TextBytes("taken meanwhile"));
  EXPECT_TRUE(ReadFile(base + ".joined.5") == part);
  EXPECT_EQ(joiner.OutputFileName, base + ".joined.5");
  EXPECT_EQ(joiner.Outcome.Path, base + ".joined.5");
}

TEST(NextJoinedName, CountsOnFromJoined) {
  EXPECT_EQ(NextJoinedName("a/x.bin"), "a/x.bin.joined");
  EXPECT_EQ(NextJoinedName("a/x.bin.joined"), "a/x.bin.joined.2");
  EXPECT_EQ(NextJoinedName("a/x.bin.joined.2"), "a/x.bin.joined.3");
  EXPECT_EQ(NextJoinedName("a/x.bin.joined.99"), "a/x.bin.joined.100");
  EXPECT_EQ(NextJoinedName("a/x.joined.bin"), "a/x.joined.bin.joined");
}

TEST_F(Joiner, OutputDirGetsSeparatorAndSurvivesAnalysis) {
  WriteSet(base, {TextBytes("x")});
  joiner.SetOutputDir(Native("/elsewhere/out"));
  EXPECT_EQ(joiner.OutputDir, Native("/elsewhere/out/"));
  joiner.SetSplitFileName(base + ".001");
  EXPECT_EQ(joiner.OutputDir, Native("/elsewhere/out/"));
  EXPECT_EQ(joiner.OutputFileName, Native("/elsewhere/out/movie.avi"));
  joiner.SetOutputDir("");
  EXPECT_EQ(joiner.OutputDir, "");
  EXPECT_EQ(joiner.OutputFileName, "movie.avi");
  joiner.SetOutputDir(Native("/"));
  EXPECT_EQ(joiner.OutputFileName, Native("/movie.avi"));
}

TEST_F(Joiner, InvalidNameKeepsPreviousAnalysis) {
  WriteSet(base, {RandomBytes(1024, 5), RandomBytes(10, 6)});
  joiner.SetSplitFileName(base + ".001");
  for (const std::string& name :
       {base + ".002", base, base + ".0001", std::string("001"), std::string("")}) {
    SCOPED_TRACE(name);
    joiner.SetSplitFileName(name);
    EXPECT_TRUE(joiner.HasError);
    EXPECT_EQ(joiner.ErrorMessage, "Invalid split file name: " + name);
    EXPECT_EQ(joiner.SplitFileName, name);
    EXPECT_EQ(joiner.BaseName, "movie.avi");
    EXPECT_EQ(joiner.OutputFileName, base);
    EXPECT_EQ(joiner.PartCount, 2);
    EXPECT_EQ(joiner.TotalSize, 1034);
    EXPECT_EQ(joiner.FirstPartSize, 1024);
  }
  // A valid name clears the error again.
  joiner.SetSplitFileName(base + ".001");
  EXPECT_FALSE(joiner.HasError);
  EXPECT_EQ(joiner.ErrorMessage, "");
}

// A join writes exactly the set it analysed: each case changes the set after the analysis,
// before the run or at its first block, and the run must either write parts 1..N as they
// were found or fail naming the part, with nothing under the output's name.
struct ChangeCase {
  std::string label;
  bool listed;      // the set has a checksum file listing parts 1 and 2
  bool duringCopy;  // changed at the run's first block, not before the run
  std::function<void(const std::string& base)> change;
  std::string error;  // "" for a join of parts 1 and 2; "@" stands for the base
  std::string note;   // the outcome's text of a join that succeeds
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
  *os << c.label;
}

class JoinChanges : public Joiner, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(JoinChanges, WritesTheSetItAnalysedOrNothing) {
  const ChangeCase& c = GetParam();
  const Bytes one = RandomBytes(2048, 11), two = RandomBytes(800, 12);
  WriteSet(base, {one, two});
  if (c.listed) {
    WriteFile(base + ".sha256",
              TextBytes(FormatChecksumLine(DigestOf(dkSha256, std::string(one.begin(), one.end())),
                                           "movie.avi.001") +
                        FormatChecksumLine(DigestOf(dkSha256, std::string(two.begin(), two.end())),
                                           "movie.avi.002")));
  }
  std::filesystem::create_directory(dir / "out");
  joiner.SetSplitFileName(base + ".001");
  joiner.SetOutputDir(dir / "out");
  ASSERT_FALSE(joiner.HasError) << joiner.ErrorMessage;
  bool changed = false;
  if (c.duringCopy) {
    joiner.OnProgress = [&](const std::string&) {
      if (!std::exchange(changed, true))
        c.change(base);
    };
  } else {
    c.change(base);
  }
  // Whatever the owner chooses meanwhile, the run works on its own copy of the analysis.
  WriteSet(dir / "other.bin", {RandomBytes(10, 1)});
  WriteFile(dir / "other.bin.sha256", TextBytes(std::string(64, '0') + "  other.bin.001\n"));
  const auto chooseAnother = joiner.OnProgress;
  joiner.OnProgress = [&](const std::string& path) {
    if (chooseAnother)
      chooseAnother(path);
    joiner.SetSplitFileName(dir / "other.bin.001");
  };
  const std::string output = dir / "out/movie.avi";
  try {
    joiner.JoinFiles(base, output);
  } catch (const Exception&) {
    // Recorded in the outcome.
  }
  const auto withBase = [this](std::string text) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;)
      text.replace(at, 1, base);
    return text;
  };
  if (c.error.empty()) {
    EXPECT_EQ(joiner.Outcome.Result, rrDone) << joiner.Outcome.Message;
    EXPECT_EQ(joiner.Outcome.Message, withBase(c.note));
    EXPECT_EQ(joiner.Verified, c.listed);
    EXPECT_TRUE(ReadFile(output) == Concat({one, two}));
    return;
  }
  EXPECT_NE(joiner.Outcome.Result, rrDone);
  EXPECT_EQ(joiner.Outcome.Message, withBase(c.error));
  EXPECT_FALSE(joiner.Verified);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "out")) << "a failed join left its output";
}

void Resize(const std::string& path, std::uintmax_t size) {
  std::filesystem::resize_file(path, size);
}

std::vector<ChangeCase> ChangeCases() {
  std::vector<ChangeCase> cases = {
      ChangeCase{"part added after the last, unchecked", false, false,
                 [](const std::string& b) { WriteFile(PartName(b, 3), TextBytes("late")); }, "",
                 "no checksum file: parts not checked; @.003 follows the set and was not joined"},
      ChangeCase{"part added during the join, checked", true, true,
                 [](const std::string& b) { WriteFile(PartName(b, 3), TextBytes("late")); }, "",
                 "each part checked against movie.avi.sha256; @.003 follows the set and was "
                 "not joined"},
      ChangeCase{"nothing changed, checked", true, false, [](const std::string&) {}, "",
                 "each part checked against movie.avi.sha256"},
      ChangeCase{"part removed", false, false,
                 [](const std::string& b) { std::filesystem::remove(PartName(b, 2)); },
                 "File not found: @.002", ""},
      ChangeCase{"part truncated", false, false,
                 [](const std::string& b) { Resize(PartName(b, 2), 700); },
                 "Part @.002 has changed since the set was analysed: 700 bytes, 800 expected", ""},
      ChangeCase{
          "part grown", true, false, [](const std::string& b) { Resize(PartName(b, 1), 3000); },
          "Part @.001 has changed since the set was analysed: 3000 bytes, 2048 expected", ""},
      ChangeCase{"part swapped for another file of its size", false, false,
                 [](const std::string& b) {
                   // Made while the part still stands, so that it cannot take its inode.
                   WriteFile(b + ".new", RandomBytes(800, 99));
                   std::filesystem::rename(b + ".new", PartName(b, 2));
                 },
                 "Part @.002 has changed since the set was analysed: it is another file", ""},
      ChangeCase{"part truncated during the join", false, true,
                 [](const std::string& b) { Resize(PartName(b, 1), 1000); },
                 "Part @.001 changed while it was being joined", ""},
      ChangeCase{"part grown during the join", true, true,
                 [](const std::string& b) { Resize(PartName(b, 1), 5000); },
                 "Part @.001 changed while it was being joined", ""}};
#ifndef _WIN32  // Wine makes no symbolic links
  cases.push_back({"part swapped for a link", true, false,
                   [](const std::string& b) {
                     std::filesystem::rename(PartName(b, 2), b + ".moved");
                     std::filesystem::copy_file(b + ".moved", b + ".copy");
                     std::filesystem::create_symlink(b + ".copy", PartName(b, 2));
                   },
                   "Part @.002 has changed since the set was analysed: it is another file", ""});
#endif
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinChanges, ::testing::ValuesIn(ChangeCases()),
                         [](const auto& i) { return CaseName(i.index, i.param.label); });

TEST_F(Joiner, ASecondJoinReplacesItsOwnOutput) {
  const Bytes one = RandomBytes(700, 11), two = RandomBytes(800, 12);
  std::filesystem::create_directory(dir / "out");
  WriteSet(base, {one, two});
  joiner.SetSplitFileName(base + ".001");
  joiner.SetOutputDir(dir / "out");
  joiner.Join();
  ASSERT_FALSE(joiner.HasError) << joiner.ErrorMessage;
  joiner.Join();
  EXPECT_FALSE(joiner.HasError) << joiner.ErrorMessage;
  EXPECT_EQ(joiner.Outcome.Path, dir / "out/movie.avi");
  EXPECT_TRUE(ReadFile(dir / "out/movie.avi") == Concat({one, two}));
}

// Parts on either side of the least copy the kernel is given, in either order, and a tail
// of a part left after the kernel's largest copy: the copy goes from the kernel to the buffer
// and back, within a part too, and loses or repeats no byte.
TEST_F(Joiner, JoinsPartsAroundTheLeastKernelCopyByteExact) {
  constexpr auto least = static_cast<std::size_t>(TUntypedFile::kLeastKernelCopy);
  constexpr auto chunk = static_cast<std::size_t>(TUntypedFile::kCopyChunkSize);
  const std::vector<std::vector<std::size_t>> sets = {
      {least + 1, least - 1, least, 1}, {least - 1, least + 1, 5}, {chunk + least - 1, 3}};
  std::filesystem::create_directory(dir / "out");
  unsigned seed = 20;
  for (std::size_t n = 0; n < sets.size(); ++n) {
    const std::string name = "set" + std::to_string(n);
    SCOPED_TRACE(name);
    std::vector<Bytes> parts;
    for (const std::size_t size : sets[n])
      parts.push_back(RandomBytes(size, ++seed));
    WriteSet(dir / name, parts);
    joiner.SetSplitFileName(dir / (name + ".001"));
    joiner.SetOutputDir(dir / "out");
    joiner.Join();
    ASSERT_FALSE(joiner.HasError) << joiner.ErrorMessage;
    EXPECT_TRUE(ReadFile(dir / ("out/" + name)) == Concat(parts));
  }
}

// What a join started now would replace, said before Start: only its own earlier output.
TEST_F(Joiner, SaysWhenItWouldReplaceItsOwnOutput) {
  std::filesystem::create_directory(dir / "out");
  WriteSet(base, {RandomBytes(700, 13), RandomBytes(800, 14)});
  joiner.SetSplitFileName(base + ".001");
  joiner.SetOutputDir(dir / "out");
  EXPECT_EQ(joiner.ReplacedOutputNotice(), "");
  joiner.Join();
  ASSERT_FALSE(joiner.HasError) << joiner.ErrorMessage;
  EXPECT_EQ(joiner.ReplacedOutputNotice(), "replaces movie.avi from the last join");
  // Another file put in its place is not the join's to replace, and a new analysis takes
  // a free name. The join's file is kept aside, so that the new one cannot reuse its inode.
  std::filesystem::rename(dir / "out/movie.avi", dir / "kept.avi");
  WriteFile(dir / "out/movie.avi", TextBytes("someone else's"));
  EXPECT_EQ(joiner.ReplacedOutputNotice(), "");
  joiner.Join();
  EXPECT_EQ(joiner.Outcome.Path, dir / "out/movie.avi.joined");
  EXPECT_EQ(joiner.ReplacedOutputNotice(), "replaces movie.avi.joined from the last join");
  joiner.SetSplitFileName(base + ".001");
  EXPECT_EQ(joiner.OutputFileName, dir / "out/movie.avi.joined.2");
  EXPECT_EQ(joiner.ReplacedOutputNotice(), "");
}

// A file rewritten in place of the join's output keeps its identity (as a new file on a
// reused inode has it): only the output unchanged since the join is the join's to replace.
TEST_F(Joiner, ReplacesItsOutputOnlyAsItWroteIt) {
  struct TCase {
    const char* label;
    std::function<void(const std::string&)> change;  // of the output; none: left as written
  };
  const TCase cases[] = {
      {"left as written", {}},
      {"rewritten in place, another size",
       [](const std::string& path) { WriteFile(path, TextBytes("someone else's")); }},
      {"rewritten in place, same size, another time",
       [](const std::string& path) {
         const auto written = std::filesystem::last_write_time(path);
         WriteFile(path, RandomBytes(1500, 21));
         std::filesystem::last_write_time(path, written + std::chrono::seconds(3));
       }},
  };
  const Bytes one = RandomBytes(700, 19), two = RandomBytes(800, 20);
  WriteSet(base, {one, two});
  const std::string out = dir / "out", output = dir / "out/movie.avi";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    TJoiner join;
    join.SetSplitFileName(base + ".001");
    join.SetOutputDir(out);
    join.Join();
    ASSERT_FALSE(join.HasError) << join.ErrorMessage;
    const auto id = FileIdOf(output);
    Bytes expected = Concat({one, two});
    if (c.change) {
      c.change(output);
      ASSERT_EQ(FileIdOf(output), id);  // the case shows what identity alone cannot tell
      expected = ReadFile(output);
      EXPECT_EQ(join.ReplacedOutputNotice(), "");
    } else {
      EXPECT_EQ(join.ReplacedOutputNotice(), "replaces movie.avi from the last join");
    }
    join.Join();
    ASSERT_FALSE(join.HasError) << join.ErrorMessage;
    EXPECT_TRUE(ReadFile(output) == expected);
    EXPECT_EQ(join.Outcome.Path, c.change ? output + ".joined" : output);
    EXPECT_TRUE(ReadFile(join.Outcome.Path) == Concat({one, two}));
  }
}

// Why a join would be refused before it writes anything, as the analysis tells, whatever a
// run since has met.
TEST_F(Joiner, RefusalIsWhatTheJoinWouldStopAtBeforeWriting) {
  const std::vector<Bytes> parts = {RandomBytes(1024, 15), RandomBytes(1024, 16),
                                    RandomBytes(100, 17)};
  std::string list;
  for (int n = 1; n <= 3; ++n) {
    const Bytes& part = parts[static_cast<std::size_t>(n - 1)];
    list += FormatChecksumLine(DigestOf(dkSha256, std::string(part.begin(), part.end())),
                               "movie.avi." + std::string(n < 10 ? "00" : "0") + std::to_string(n));
  }
  const auto refusal = [&] {
    joiner.SetSplitFileName(base + ".001");
    return joiner.Refusal();
  };
  WriteSet(base, parts);
  EXPECT_EQ(refusal(), "");
  WriteFile(base + ".sha256", TextBytes(list));
  EXPECT_EQ(refusal(), "");
  std::filesystem::remove(PartName(base, 3));
  EXPECT_EQ(refusal(), "Part " + PartName(base, 3) + " is missing (listed in movie.avi.sha256)");
  joiner.VerifyChecksums = false;  // a join that does not check does not refuse it
  EXPECT_EQ(refusal(), "");
  joiner.VerifyChecksums = true;
  std::filesystem::remove(base + ".sha256");
  WriteFile(PartName(base, 4), parts[2]);
  EXPECT_EQ(refusal(),
            "Part " + PartName(base, 3) + " is missing (" + PartName(base, 4) + " follows)");
  // A run that fails for another reason leaves the analysis' word as it was.
  std::filesystem::remove(PartName(base, 4));
  EXPECT_EQ(refusal(), "");
  std::filesystem::remove(PartName(base, 1));
  joiner.Join();
  EXPECT_TRUE(joiner.HasError);
  EXPECT_EQ(joiner.Refusal(), "");
}

class JoinSizes : public Joiner, public ::testing::WithParamInterface<std::vector<std::size_t>> {};

TEST_P(JoinSizes, OutputIsConcatenationOfParts) {
  std::vector<Bytes> parts;
  std::size_t total = 0;
  for (const std::size_t size : GetParam()) {
    parts.push_back(RandomBytes(size, static_cast<std::uint32_t>(parts.size() + size)));
    total += size;
  }
  WriteSet(base, parts);
  std::filesystem::create_directory(dir / "out");
  joiner.SetSplitFileName(base + ".001");
  joiner.SetOutputDir(dir / "out/");
  joiner.Join();
  EXPECT_FALSE(joiner.HasError) << joiner.ErrorMessage;
  const Bytes joined = ReadFile(dir / "out/movie.avi");
  EXPECT_EQ(joined.size(), total);
  EXPECT_TRUE(joined == Concat(parts));
}

INSTANTIATE_TEST_SUITE_P(Sets, JoinSizes,
                         ::testing::Values(std::vector<std::size_t>{3000, 1000, 5},
                                           std::vector<std::size_t>{2048, 0, 1024},
                                           std::vector<std::size_t>{0},
                                           std::vector<std::size_t>{1500},
                                           std::vector<std::size_t>{1, 1, 1, 300000}),
                         [](const auto& i) { return CaseName(i.index, "parts"); });

TEST_F(Joiner, ProgressOncePerBlockOfEachPart) {
  WriteSet(base, {RandomBytes(2048, 14), RandomBytes(2000, 15)});
  std::filesystem::create_directory(dir / "out");
  std::vector<std::string> calls;
  joiner.OnProgress = [&](const std::string& path) { calls.push_back(path); };
  joiner.SetSplitFileName(base + ".001");
  joiner.SetOutputDir(dir / "out");
  joiner.Join();
  const std::string p1 = PartName(base, 1), p2 = PartName(base, 2);
  EXPECT_EQ(calls, (std::vector<std::string>{p1, p1, p1, p2, p2}));
}

struct JoinAbortCase {
  const char* how;  // "progress" or "messages"
  int atCall;
};

void PrintTo(const JoinAbortCase& c, std::ostream* os) {
  *os << c.how << " call " << c.atCall;
}

class JoinAbort : public Joiner, public ::testing::WithParamInterface<JoinAbortCase> {};

TEST_P(JoinAbort, DeletesDestinationWithoutError) {
  WriteSet(base, {RandomBytes(3000, 16), RandomBytes(100, 17)});
  std::filesystem::create_directory(dir / "out");
  joiner.SetSplitFileName(base + ".001");
  joiner.SetOutputDir(dir / "out");
  int calls = 0;
  auto abortAt = [&] {
    if (++calls == GetParam().atCall)
      joiner.Aborted = true;
  };
  if (std::string(GetParam().how) == "progress") {
    joiner.OnProgress = [&](const std::string&) { abortAt(); };
  } else {
    SetProcessMessagesHook(abortAt);
  }
  const auto fds = OpenFds();
  joiner.Join();
  EXPECT_TRUE(joiner.Aborted);
  EXPECT_FALSE(joiner.HasError) << joiner.ErrorMessage;
  EXPECT_EQ(joiner.ErrorMessage, "");
  EXPECT_FALSE(Exists(dir / "out/movie.avi"));
  EXPECT_EQ(OpenFds(), fds);

  // The next run clears the flag.
  joiner.OnProgress = nullptr;
  SetProcessMessagesHook({});
  joiner.Join();
  EXPECT_FALSE(joiner.Aborted);
  EXPECT_EQ(std::filesystem::file_size(dir / "out/movie.avi"), 3100u);
}

// Four blocks in all (3 of part 1, 1 of part 2): the fourth is the final pass, whose
// abort still discards the complete output.
INSTANTIATE_TEST_SUITE_P(
    Requests, JoinAbort,
    ::testing::Values(JoinAbortCase{"progress", 1}, JoinAbortCase{"progress", 3},
                      JoinAbortCase{"messages", 2}, JoinAbortCase{"messages", 4}),
    [](const auto& i) {
      return CaseName(i.index, std::string(i.param.how) + std::to_string(i.param.atCall));
    });

TEST_F(Joiner, ChecksBeforeJoining) {
  joiner.Join();
  EXPECT_TRUE(joiner.HasError);
  EXPECT_EQ(joiner.ErrorMessage, "Splitfilename not assigned");

  joiner.SetSplitFileName(" \t");
  joiner.Join();
  EXPECT_EQ(joiner.ErrorMessage, "Splitfilename not assigned");

  WriteSet(base, {TextBytes("abc")});
  joiner.SetSplitFileName(base + ".001");
  std::filesystem::remove(base + ".001");
  joiner.Join();
  EXPECT_TRUE(joiner.HasError);
  EXPECT_EQ(joiner.ErrorMessage, "splitfilename does not exist: " + base + ".001");
  EXPECT_FALSE(Exists(base));

  // A directory of that name is no file.
  std::filesystem::create_directory(base + ".001");
  joiner.Join();
  EXPECT_EQ(joiner.ErrorMessage, "splitfilename does not exist: " + base + ".001");
}

TEST_F(Joiner, UncreatableDestinationEndsInErrorState) {
  WriteSet(base, {TextBytes("abc")});
  joiner.SetSplitFileName(base + ".001");
  joiner.SetOutputDir(dir / "no/such/dir");
  const auto fds = OpenFds();
  joiner.Join();
  EXPECT_TRUE(joiner.HasError);
  EXPECT_EQ(joiner.ErrorMessage, "File not found: " + dir / "no/such/dir/movie.avi");
  EXPECT_EQ(OpenFds(), fds);
}

// The error state is shared by the joiner and the checksum.
template <typename Engine>
class ErrorState : public ::testing::Test {};

using Engines = ::testing::Types<TJoiner, TChecksum>;
TYPED_TEST_SUITE(ErrorState, Engines);

TYPED_TEST(ErrorState, BlankTextClearsOtherTextIsKeptAsGiven) {
  TypeParam engine;
  EXPECT_FALSE(engine.HasError);
  engine.SetError("  disk  gone \t");
  EXPECT_TRUE(engine.HasError);
  EXPECT_EQ(engine.ErrorMessage, "  disk  gone \t");
  for (const char* blank : {"", "   ", " \t\r\n "}) {
    engine.SetError("x");
    engine.SetError(blank);
    EXPECT_FALSE(engine.HasError) << '"' << blank << '"';
    EXPECT_EQ(engine.ErrorMessage, "");
  }
  engine.SetError("y");
  engine.ClearError();
  EXPECT_FALSE(engine.HasError);
  EXPECT_EQ(engine.ErrorMessage, "");
}

}  // namespace
}  // namespace fendro::test
