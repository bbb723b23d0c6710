// TFileSplitter: field derivations, progress calls, old sets, abort and bad part sizes.
#include <filesystem>

#include "Exceptions.h"
#include "Gui.h"
#include "MSplit.h"
#include "test_support.h"

namespace fendro::test {
namespace {

// The first part's name is the directory, the base name and ".001" run together, so with both
// fields empty only ".001" is left. The part size starts at 0, which Split refuses, so a caller
// has to set one first.
TEST(SplitterFields, NewSplitter) {
  TFileSplitter s;
  EXPECT_EQ(s.FileName, "");
  EXPECT_EQ(s.OutputDir, "");
  EXPECT_EQ(s.BaseName, "");
  EXPECT_EQ(s.FirstPartName, ".001");
  EXPECT_EQ(s.PartSize, 0);
  EXPECT_FALSE(s.Aborted);
  EXPECT_FALSE(s.OnProgress);
}

// A file name fills OutputDir only while that is empty, but BaseName and FirstPartName follow each
// new name: after /video/holiday.avi, the file /other/x.bin still gets its parts in /video/.
TEST(SplitterFields, FirstFileSetsOutputDirLaterOnesKeepIt) {
  TFileSplitter s;
  s.SetFileName(Native("/video/holiday.avi"));
  EXPECT_EQ(s.FileName, Native("/video/holiday.avi"));
  EXPECT_EQ(s.OutputDir, Native("/video/"));
  EXPECT_EQ(s.BaseName, "holiday.avi");
  EXPECT_EQ(s.FirstPartName, Native("/video/holiday.avi.001"));

  s.SetFileName(Native("/other/x.bin"));
  EXPECT_EQ(s.OutputDir, Native("/video/"));
  EXPECT_EQ(s.BaseName, "x.bin");
  EXPECT_EQ(s.FirstPartName, Native("/video/x.bin.001"));

  s.SetOutputDir(Native("/parts/"));
  EXPECT_EQ(s.FirstPartName, Native("/parts/x.bin.001"));
  // The directory is joined to the base name as it stands, with no separator put between them, so
  // a caller must pass the trailing one itself.
  s.SetOutputDir(Native("/stored/as/given"));
  EXPECT_EQ(s.OutputDir, Native("/stored/as/given"));
  EXPECT_EQ(s.FirstPartName, Native("/stored/as/givenx.bin.001"));

  // An empty directory is set again by the next file.
  s.SetOutputDir("");
  EXPECT_EQ(s.FirstPartName, "x.bin.001");
  s.SetFileName(Native("/third/y"));
  EXPECT_EQ(s.OutputDir, Native("/third/"));
}

// The directory keeps its last separator, so a file in the root gets "/" and not an empty
// directory. A bare name has no directory to give, and its first part's name stays relative.
TEST(SplitterFields, RootAndBareNames) {
  TFileSplitter root;
  root.SetFileName(Native("/holiday.avi"));
  EXPECT_EQ(root.OutputDir, Native("/"));
  EXPECT_EQ(root.FirstPartName, Native("/holiday.avi.001"));

  TFileSplitter bare;
  bare.SetFileName("holiday.avi");
  EXPECT_EQ(bare.OutputDir, "");
  EXPECT_EQ(bare.BaseName, "holiday.avi");
  EXPECT_EQ(bare.FirstPartName, "holiday.avi.001");
}

class Splitter : public EngineTest {
 protected:
  // A splitter over dir/src.bin of the given size, writing into dir.
  void Prepare(std::size_t size, std::int32_t partSize) {
    // Seeding from the size makes a case's bytes the same on each run. They are kept in source so
    // that a test can compare the file with them afterwards.
    source = RandomBytes(size, static_cast<std::uint32_t>(size) + 1);
    WriteFile(src, source);
    splitter.SetFileName(src);
    splitter.SetPartSize(partSize);
  }
  // Throws when the part is missing, so a size check on a part that was not written fails the test
  // too.
  std::int64_t SizeOf(int part) const {
    return static_cast<std::int64_t>(std::filesystem::file_size(PartName(src, part)));
  }

  // The fixture's base class is built before these members, so dir already exists when this path
  // is formed.
  const std::string src = dir / "src.bin";
  Bytes source;
  TFileSplitter splitter;
};

struct ProgressCase {
  std::size_t size;
  std::int32_t partSize;
  std::vector<int> parts;  // the part named by each call
};

// GoogleTest finds this by argument lookup and uses it to print a failing case in place of a dump
// of its bytes.
void PrintTo(const ProgressCase& c, std::ostream* os) {
  *os << c.size << " bytes by " << c.partSize;
}

class SplitterProgress : public Splitter, public ::testing::WithParamInterface<ProgressCase> {};

// The call for the deletion step names part 1, and a call for each block of 1 KiB follows, naming
// the part it belongs to. For 3000 bytes by 2 that is 1 for the deletion, 1 and 1 for the two
// blocks of part 1, and 2 for the last 952 bytes.
TEST_P(SplitterProgress, OnceForDeletionThenOncePerBlock) {
  Prepare(GetParam().size, GetParam().partSize);
  std::vector<std::string> calls;
  splitter.OnProgress = [&](const std::string& path) { calls.push_back(path); };
  splitter.Split();
  std::vector<std::string> expected;
  for (const int part : GetParam().parts)
    expected.push_back(PartName(src, part));
  EXPECT_EQ(calls, expected);
}

// The edges: an empty source still gets one block call, for part 1; 1024 bytes by 1 end exactly at
// a part's end and start no second part; 2049 bytes by 1 leave a single byte for part 3.
INSTANTIATE_TEST_SUITE_P(Sizes, SplitterProgress,
                         ::testing::Values(ProgressCase{0, 1, {1, 1}},
                                           ProgressCase{3000, 2, {1, 1, 1, 2}},
                                           ProgressCase{1024, 1, {1, 1}},
                                           ProgressCase{2049, 1, {1, 1, 2, 3}}),
                         [](const auto& i) {
                           return CaseName(i.index, std::to_string(i.param.size) + "_by_" +
                                                        std::to_string(i.param.partSize));
                         });

TEST_F(Splitter, DeletesWholeOldSetBeforeWriting) {
  WriteSet(src, {TextBytes("1"), TextBytes("2"), TextBytes("3"), TextBytes("4"), TextBytes("5")});
  Prepare(3000, 2);
  splitter.Split();
  EXPECT_EQ(SizeOf(1), 2048);
  EXPECT_EQ(SizeOf(2), 952);
  for (int k = 3; k <= 5; ++k)
    EXPECT_FALSE(Exists(PartName(src, k))) << k;
}

TEST_F(Splitter, OldPartsBehindGapGoToo) {
  // Part 3 is written only to be removed, which puts a gap before part 4. A deletion that stopped
  // at the first missing number would leave the old part 4 to be joined to the new set.
  WriteSet(src, {TextBytes("1"), TextBytes("2"), {}, TextBytes("old four")});
  std::filesystem::remove(PartName(src, 3));
  Prepare(3000, 2);
  splitter.Split();
  EXPECT_EQ(SizeOf(2), 952);
  EXPECT_FALSE(Exists(PartName(src, 3)));
  EXPECT_FALSE(Exists(PartName(src, 4)));
}

// The count of progress calls must stay 0: the deletion step reports first, so even one call would
// mean that the run got past the size check.
TEST_F(Splitter, PartSizeBelowOneRaisesBeforeAnythingIsDeleted) {
  Prepare(3000, 0);
  WriteSet(src, {TextBytes("old one"), TextBytes("old two")});
  int calls = 0;
  splitter.OnProgress = [&](const std::string&) { ++calls; };
  for (const std::int32_t size : {0, -1}) {
    splitter.SetPartSize(size);
    splitter.Split();
    // PassedFailure gives "" unless the run failed and passed that failure on, so this one
    // comparison checks both of those and the text.
    EXPECT_EQ(PassedFailure(splitter.Outcome), "The part size must be at least 1 kilobyte");
    EXPECT_EQ(splitter.Outcome.Error.Kind, TErrorKind::None) << "an I/O error for " << size;
  }
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(ReadFile(PartName(src, 1)) == TextBytes("old one"));
  EXPECT_TRUE(ReadFile(PartName(src, 2)) == TextBytes("old two"));
}

// Prepare is not used here, since it would create the source. The old part must survive because
// the source is found missing before the deletion step.
TEST_F(Splitter, MissingSourceRaisesAndLeavesOldSet) {
  splitter.SetFileName(src);
  splitter.SetPartSize(1);
  WriteSet(src, {TextBytes("old")});
  splitter.Split();
  EXPECT_EQ(PassedFailure(splitter.Outcome), "File not found: " + src);
  EXPECT_EQ(splitter.Outcome.Error.Kind, TErrorKind::NotFound);
  EXPECT_EQ(splitter.Outcome.Result, rrFailed);
  EXPECT_EQ(splitter.Outcome.Path, src);
  EXPECT_TRUE(ReadFile(PartName(src, 1)) == TextBytes("old"));
}

struct AbortCase {
  const char* how;  // "progress" or "messages"
  int atCall;       // abort during this call (1-based)
  std::int32_t partSize;
  const char* message;  // how the run ended, the parts written counted
};

void PrintTo(const AbortCase& c, std::ostream* os) {
  *os << c.how << " call " << c.atCall;
}

class SplitterAbort : public Splitter, public ::testing::WithParamInterface<AbortCase> {};

// An aborted split deletes the parts it wrote, the one cut short too: what it leaves must not
// join as a whole set. The older set stays deleted.
TEST_P(SplitterAbort, StopsAfterBlockInHandAndDeletesThePartsWritten) {
  const AbortCase& c = GetParam();
  Prepare(10 * 1024, c.partSize);
  WriteFile(PartName(src, 1), TextBytes("old"));
  WriteFile(src + ".sha256", TextBytes(std::string(64, '0') + "  src.bin.001\n"));
  int calls = 0;
  auto abortAt = [&] {
    if (++calls == c.atCall)
      splitter.Aborted = true;
  };
  if (std::string(c.how) == "progress") {
    splitter.OnProgress = [&](const std::string&) { abortAt(); };
  } else {
    SetProcessMessagesHook(abortAt);
  }
  // Taken before the run and compared after it, to show that the abort closed both the source and
  // the part in hand.
  const auto fds = OpenFds();
  splitter.Split();
  EXPECT_TRUE(splitter.Aborted);
  EXPECT_EQ(OpenFds(), fds);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(splitter.Outcome.Result, rrAborted);
  EXPECT_EQ(splitter.Outcome.Message, c.message);
  // An abort is an ending the user asked for, so it is not passed to the caller as a failure.
  EXPECT_FALSE(splitter.Outcome.Passes);
  // Only the source may remain: the old part, the old checksum file and the parts just written
  // must all be gone.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_EQ(entry.path().filename(), "src.bin") << "left behind";

  // The next run clears the flag and writes the whole set.
  splitter.OnProgress = nullptr;
  SetProcessMessagesHook({});
  splitter.Split();
  EXPECT_FALSE(splitter.Aborted);
  // Adding up the parts until the first missing number works for each part size in the cases, and
  // a gap would make the total too small.
  std::int64_t total = 0;
  for (int k = 1; Exists(PartName(src, k)); ++k)
    total += SizeOf(k);
  EXPECT_EQ(total, 10 * 1024);
}

// The two hooks count differently. Progress call 1 is the deletion step, so call 3 is block 2, in
// part 2 when parts are 1 KiB. The message hook runs for blocks only, so its call 3 is block 3,
// the first of part 2 when parts are 2 KiB.
INSTANTIATE_TEST_SUITE_P(
    Requests, SplitterAbort,
    ::testing::Values(
        // during the deletion step: the first block is written all the same
        AbortCase{"progress", 1, 1, "Aborted; the 1 part written was deleted"},
        AbortCase{"progress", 3, 1, "Aborted; the 2 parts written were deleted"},
        AbortCase{"messages", 1, 4, "Aborted; the 1 part written was deleted"},
        AbortCase{"messages", 3, 2, "Aborted; the 2 parts written were deleted"}),
    [](const auto& i) {
      return CaseName(i.index, std::string(i.param.how) + std::to_string(i.param.atCall));
    });

TEST_F(Splitter, ChangingFieldsDuringRunDoesNotChangeRun) {
  Prepare(5 * 1024, 2);
  std::filesystem::create_directory(dir / "elsewhere");
  WriteFile(dir / "other.bin", RandomBytes(100, 9));
  int calls = 0;
  splitter.OnProgress = [&](const std::string&) {
    // Call 1 is the deletion step, so the fields change at the first block, with the rest of the
    // run still ahead.
    if (++calls == 2) {
      splitter.SetFileName(dir / "other.bin");
      splitter.SetOutputDir(dir / "elsewhere/");
      splitter.SetPartSize(1);
      splitter.WriteChecksumFile = false;
    }
  };
  splitter.Split();
  EXPECT_TRUE(Exists(src + ".sha256"));
  // The setters do take effect on the fields at once; it is the run that goes on with the values
  // it started with.
  EXPECT_EQ(splitter.FirstPartName, dir / "elsewhere/other.bin.001");
  EXPECT_EQ(SizeOf(1), 2048);
  EXPECT_EQ(SizeOf(2), 2048);
  EXPECT_EQ(SizeOf(3), 1024);
  // A part size of 1 taken up midway would have spread the 5 KiB over more than three parts.
  EXPECT_FALSE(Exists(PartName(src, 4)));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "elsewhere"));
  EXPECT_TRUE(ReadFile(src) == source);
}

// A source that changes during the split fails it: the set would be of no version of the
// file. Each case changes a source of 300.5 KiB (parts of 64 KiB) after a chosen block, at a
// part's end: what follows is not read yet, by the kernel's copy nor through a buffer.
struct ChangedSourceCase {
  std::string label;
  int afterBlock;
  std::uintmax_t size;  // the source's new size
  std::string written;  // the parts written, which the failure deletes
};

void PrintTo(const ChangedSourceCase& c, std::ostream* os) {
  *os << c.label;
}

class SplitterSourceChanged : public Splitter,
                              public ::testing::WithParamInterface<ChangedSourceCase> {};

TEST_P(SplitterSourceChanged, FailsTheSplitWithoutAChecksumFile) {
  const ChangedSourceCase& c = GetParam();
  Prepare(300 * 1024 + 500, 64);
  // An older checksum file is put in place so that the check below covers both a new file written
  // by mistake and an old one left behind.
  WriteFile(src + ".sha256", TextBytes(std::string(64, '0') + "  src.bin.001\n"));
  int blocks = 0;
  // Runs once for each block, after it, so a count of 64 falls at the end of the first 64 KiB
  // part.
  SetProcessMessagesHook([&] {
    if (++blocks == c.afterBlock)
      std::filesystem::resize_file(src, c.size);
  });
  splitter.Split();
  EXPECT_EQ(PassedFailure(splitter.Outcome),
            src + " changed while it was being split; the " + c.written + " written " +
                (c.written.starts_with("1 ") ? "was" : "were") + " deleted");
  EXPECT_EQ(splitter.Outcome.Result, rrFailed);
  EXPECT_EQ(splitter.Outcome.Path, src);
  EXPECT_FALSE(Exists(src + ".sha256")) << "a checksum file of a set of no version of the file";
  EXPECT_FALSE(Exists(PartName(src, 1))) << "a part of a set of no version of the file";
}

// The source is 301 blocks in 5 parts, the last block being 500 bytes. Block 64 ends part 1 and
// block 256 ends part 4, so a cut there is met in the part that follows, which counts as written.
// Growth after block 301 comes when all the data has been copied, so only a look at the source
// after the last block can notice it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitterSourceChanged,
    ::testing::Values(ChangedSourceCase{"cut short in the second part", 64, 100 * 1024, "2 parts"},
                      ChangedSourceCase{"cut short in the last part", 256, 280 * 1024, "5 parts"},
                      ChangedSourceCase{"emptied", 64, 0, "2 parts"},
                      ChangedSourceCase{"grown before its last block", 300, 301 * 1024, "5 parts"},
                      ChangedSourceCase{"grown after its last block", 301, 400 * 1024, "5 parts"}),
    [](const auto& i) { return CaseName(i.index, i.param.label); });

}  // namespace
}  // namespace fendro::test
