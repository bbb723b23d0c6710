// The set's rules: the size rule and its tie, the names a run writes, and the checksum file
// read in memory that follows the set, not the file.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "Digest.h"
#include "Exceptions.h"
#include "Files.h"
#include "FilesShared.h"
#include "MChecksumFile.h"
#include "MJoin.h"
#include "MSplit.h"
#include "MVerify.h"
#include "Par2Names.h"
#include "Path.h"
#include "SplitSet.h"
#include "test_support.h"

namespace fendro::test {
namespace {

// The size rule.

struct SizeCase {
  std::string label;
  // Pairs of part number and size. A part that is not there is left out, as in the case with parts
  // 1, 3 and 4.
  TPartSizes sizes;
  // The number of the last part, the one that may be shorter than the rest.
  std::int32_t last;
  std::set<std::int32_t> matching;  // parts whose digest matches; empty: no digest known
  // The size that the parts before the last should have, or -1 when the sizes and digests don't
  // settle it.
  std::int64_t partSize;
  std::vector<std::int32_t> wrong;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.label;
}

class SizeRule : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeRule, NamesThePartsThatBreakIt) {
  const SizeCase& c = GetParam();
  // With no digests known the rule gets an empty function, which is not the same as a function
  // that says no for the parts in question: the case that matches only part 3 covers the latter,
  // and the tie between parts 1 and 2 stays.
  const TSizeRuling ruling = RuleOnSizes(
      c.sizes, c.last,
      c.matching.empty() ? std::function<bool(std::int32_t)>()
                         : [&](std::int32_t n) { return c.matching.count(n) != 0; });
  EXPECT_EQ(ruling.PartSize, c.partSize);
  EXPECT_EQ(ruling.Wrong, c.wrong);
}

// The size most parts before the last have wins: with 1024, 10 and 1024 it is 1024, and part 2 is
// wrong. The last part takes no part in that count, but it breaks the rule when it is empty or
// longer than the size found. With 7, 7, 9 and 9 neither size wins, and parts 2 and 3 are named,
// where one size gives way to the other. A missing part is not named as wrong.
INSTANTIATE_TEST_SUITE_P(
    Cases, SizeRule,
    ::testing::Values(
        SizeCase{"good", {{1, 1024}, {2, 1024}, {3, 500}}, 3, {}, 1024, {}},
        SizeCase{"one short of many", {{1, 1024}, {2, 10}, {3, 1024}, {4, 1}}, 4, {}, 1024, {2}},
        SizeCase{"a tie, no digest: both named", {{1, 1024}, {2, 100}, {3, 50}}, 3, {}, -1, {1, 2}},
        SizeCase{"a tie broken by the first part's digest",
                 {{1, 1024}, {2, 100}, {3, 50}},
                 3,
                 {1, 3},
                 1024,
                 {2}},
        SizeCase{"a tie broken by the second part's digest",
                 {{1, 1024}, {2, 100}, {3, 50}},
                 3,
                 {2},
                 100,
                 {1}},
        SizeCase{"a tie no digest breaks", {{1, 1024}, {2, 100}, {3, 50}}, 3, {3}, -1, {1, 2}},
        SizeCase{"two and two: the parts where the sizes meet",
                 {{1, 7}, {2, 7}, {3, 9}, {4, 9}, {5, 1}},
                 5,
                 {},
                 -1,
                 {2, 3}},
        SizeCase{"last too long", {{1, 1024}, {2, 1024}, {3, 2000}}, 3, {}, 1024, {3}},
        SizeCase{"last empty", {{1, 1024}, {2, 1024}, {3, 0}}, 3, {}, 1024, {3}},
        SizeCase{"one part, any size", {{1, 5}}, 1, {}, -1, {}},
        SizeCase{"a part missing", {{1, 1024}, {3, 1024}, {4, 10}}, 4, {}, 1024, {}}),
    [](const auto& i) { return CaseName(i.index, i.param.label); });

// Join and verify apply the one rule: each names the same part, the one that changed.
class OneSizeRule : public EngineTest, public ::testing::WithParamInterface<int> {};

// Cuts one part after its digest was listed, then asks the verifier and the joiner in turn. Both
// have to blame the cut part, not the whole one whose size differs from it.
TEST_P(OneSizeRule, JoinAndVerifyNameTheSamePart) {
  const std::string base = dir / "t.bin";
  const std::vector<Bytes> parts = {RandomBytes(3000, 1), RandomBytes(3000, 2),
                                    RandomBytes(1234, 3)};
  WriteSet(base, parts);
  std::string list;
  // The digests are taken from the whole parts, before the cut. That is what settles the tie
  // later: the uncut part still matches its line and makes 3000 the right size, while the cut one
  // no longer matches.
  for (int n = 1; n <= 3; ++n) {
    const Bytes& part = parts[static_cast<std::size_t>(n - 1)];
    list += FormatChecksumLine(DigestOf(dkSha256, std::string(part.begin(), part.end())),
                               ExtractFileName(PartName(base, n)));
  }
  WriteFile(base + ".sha256", TextBytes(list));
  // Part 1 or 2 cut short: one size against the other, a tie that only a digest breaks.
  const int cut = GetParam();
  // A copy, so that the list of whole parts stays as it was.
  Bytes shorter = parts[static_cast<std::size_t>(cut - 1)];
  shorter.resize(2000);
  WriteFile(PartName(base, cut), shorter);

  TVerifier verifier;
  verifier.SetFileName(base + ".001");
  verifier.Verify();
  // A wrong part doesn't make the verify run itself fail: it ends as rrDone, and the finding is in
  // the state of each part.
  ASSERT_EQ(verifier.Outcome.Result, rrDone) << verifier.Outcome.Message;
  std::vector<std::string> wrong;
  for (const TPartCheck& part : verifier.Parts) {
    if (part.State == psWrongSize)
      wrong.push_back(part.Path);
  }
  EXPECT_EQ(wrong, std::vector<std::string>{PartName(base, cut)});

  TJoiner joiner;
  joiner.SetSplitFileName(base + ".001");
  joiner.SetOutputDir(dir / "out");
  CreateDir(dir / "out");
  joiner.Join();
  EXPECT_EQ(joiner.Outcome.Path, PartName(base, cut));
  // The message has to give 3000 as the expected size for either cut. A joiner that simply took
  // the first part's size would expect 2000 when part 1 is the one cut.
  EXPECT_EQ(joiner.ErrorMessage,
            "Part " + PartName(base, cut) + " has the wrong size: 2000 bytes, 3000 expected");
  // The join fails without leaving a file behind, not even an unfinished one.
  EXPECT_TRUE(DirectoryNames(dir / "out").empty());
}

INSTANTIATE_TEST_SUITE_P(CutPart, OneSizeRule, ::testing::Values(1, 2));

// What a split replaces, in words before it starts: what DeleteOlderSet deletes.
struct OlderSetCase {
  std::string label;
  std::vector<std::string> entries;  // names in the directory; a trailing "/" makes a folder
  // Empty when there is nothing to replace.
  std::string notice;
};

void PrintTo(const OlderSetCase& c, std::ostream* os) {
  *os << c.label;
}

class OlderSet : public EngineTest, public ::testing::WithParamInterface<OlderSetCase> {};

// Compares the notice with the deletion itself: after DeleteOlderSet a second notice reads the
// directory again and must find nothing left to count. Anything the notice counted but the
// deletion missed would show up there.
TEST_P(OlderSet, NoticeCountsWhatTheSplitDeletes) {
  const OlderSetCase& c = GetParam();
  for (const std::string& entry : c.entries) {
    if (entry.ends_with("/")) {
      CreateDir(dir / entry.substr(0, entry.size() - 1));
    } else {
      WriteFile(dir / entry, TextBytes("old"));
    }
  }
  const std::string base = dir / "x.bin";
  EXPECT_EQ(OlderSetNotice(base), c.notice);
  // Nothing was counted, so there is nothing to delete, and the cases of this kind end here.
  if (c.notice.empty())
    return;
  DeleteOlderSet(TSetScan(base, TSetScan::TDetail::Kinds));
  EXPECT_EQ(OlderSetNotice(base), "") << "what it counted is what was deleted";
}

// The number is that of the part files found, not the highest part number: 1, 2, 5 and 1000 make 4
// parts. The checksum file is not counted among them and is named only when it stands alone.
// Folders and names such as x.bin.0003 don't count, and they don't bring the notice back after the
// deletion either.
INSTANTIATE_TEST_SUITE_P(
    Cases, OlderSet,
    ::testing::Values(
        OlderSetCase{"nothing of the set", {"x.bin", "x.bin.txt", "y.bin.001"}, ""},
        OlderSetCase{"one part", {"x.bin.001"}, "replaces an older set of 1 part"},
        OlderSetCase{"parts behind a gap count",
                     {"x.bin.001", "x.bin.002", "x.bin.005", "x.bin.1000", "x.bin.sha256"},
                     "replaces an older set of 4 parts"},
        OlderSetCase{"neither a folder nor a name with extra zeros",
                     {"x.bin.001", "x.bin.002/", "x.bin.0003"},
                     "replaces an older set of 1 part"},
        OlderSetCase{"its checksum file alone", {"x.bin.sha256"}, "replaces an older x.bin.sha256"},
        OlderSetCase{"a folder only", {"x.bin.001/"}, ""}),
    [](const auto& i) { return CaseName(i.index, i.param.label); });

// A directory that isn't there gives an empty notice, not an exception.
TEST(OlderSetNotice, NothingWhereTheDirectoryCannotBeRead) {
  const TempDir dir;
  EXPECT_EQ(OlderSetNotice(dir / "gone/x.bin"), "");
}

// The spare parts a scan sees in the listing it reads anyway: the files FindPar2Files finds.

struct SpareFilesCase {
  std::string label;
  // Names in the directory; a trailing "/" makes a folder, "NAME>TARGET" a symbolic link.
  std::vector<std::string> entries;
  // One expectation for both ways of looking, so the scan and the search can't drift apart
  // unnoticed.
  bool found;
};

void PrintTo(const SpareFilesCase& c, std::ostream* os) {
  *os << c.label;
}

class SpareFiles : public EngineTest, public ::testing::WithParamInterface<SpareFilesCase> {};

// Builds the directory from the case's entries, then asks the scan's listing and FindPar2Files the
// same question about the same base name.
TEST_P(SpareFiles, ScanSeesWhatTheSearchFinds) {
  const SpareFilesCase& c = GetParam();
  WriteFile(dir / "x.bin.001", TextBytes("part"));
  for (const std::string& entry : c.entries) {
    // The link form is tested first. What stands before the > is the link's name and what follows
    // is its target, both inside the test's directory. The target need not exist, which is how the
    // link to nothing is made.
    const std::size_t link = entry.find('>');
    if (link != std::string::npos) {
      std::filesystem::create_symlink(dir / entry.substr(link + 1), dir / entry.substr(0, link));
    } else if (entry.ends_with("/")) {
      ASSERT_TRUE(CreateDir(dir / entry.substr(0, entry.size() - 1)));
    } else {
      WriteFile(dir / entry, TextBytes("spare"));
    }
  }
  const std::string base = dir / "x.bin";
  EXPECT_EQ(TSetScan(base, TSetScan::TDetail::Files).HasPar2Files(), c.found);
  EXPECT_EQ(!FindPar2Files(base).empty(), c.found);
}

// A function and not a list inside the macro below, because the cases depend on the platform and a
// preprocessor directive within a macro's arguments has undefined behavior.
std::vector<SpareFilesCase> SpareFilesCases() {
  std::vector<SpareFilesCase> cases = {
      {"none", {"x.bin.sha256", "x.bin"}, false},
      {"the index", {"x.bin.par2"}, true},
      {"a volume alone", {"x.bin.vol00+01.par2"}, true},
      {"named after the first part", {"x.bin.001.vol0-1.par2"}, true},
      {"another set's", {"y.bin.par2", "x.bin2.par2", "x.bin.volume.par2"}, false},
      {"a folder", {"x.bin.par2/"}, false}};
#ifndef _WIN32  // Wine makes no symbolic links
  cases.push_back({"a link to a file", {"x.data", "x.bin.par2>x.data"}, true});
  // A link counts by what it leads to, so one without a target is no spare file.
  cases.push_back({"a link to nothing", {"x.bin.par2>gone"}, false});
#endif
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, SpareFiles, ::testing::ValuesIn(SpareFilesCases()),
                         [](const auto& i) { return CaseName(i.index, i.param.label); });

// Names a run writes.

TEST(HiddenNames, FitAnyNameThatFitsAndStayApart) {
  // Only names are built from this path; nothing is created there.
  const std::string dir = Native("/d/");
  // 248 and 251 are the longest names that still leave room within 255 bytes for .sha256 (7 bytes)
  // and for .001 (4 bytes). 255 leaves room for nothing, so a hidden name made from it has to be
  // cut.
  for (const std::size_t length : {1U, 200U, 226U, 233U, 248U, 251U, 255U}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'n');
    // The 6 reserves room for the six X characters added after the call. Without it, a name cut to
    // just the limit would be too long once they are there.
    for (const std::string& hidden :
         {HiddenNameBeside(dir + name, ".fendro-partial-", 6) + "XXXXXX",
          HiddenNameBeside(dir + name + ".sha256", ".fendro-partial-", 6) + "XXXXXX",
          LockFileName(dir + name)}) {
      EXPECT_EQ(ExtractFilePath(hidden), dir);
      EXPECT_LE(ExtractFileName(hidden).size(), kHiddenNameBytes) << hidden;
      EXPECT_EQ(ExtractFileName(hidden).front(), '.');
    }
  }
  // Cut names keep apart the targets they were cut from, and never split a character.
  const std::string common(240, 'n');
  // The two names differ in their last byte alone. If a cut merely dropped the tail, two different
  // sets could end up sharing one lock.
  EXPECT_NE(LockFileName(dir + common + "a"), LockFileName(dir + common + "b"));
  // 250 single bytes and two characters of two bytes each: 254 bytes, a name that fits by itself
  // but not with anything added.
  const std::string wide = std::string(250, 'n') + "\xC3\xA9\xC3\xA9";  // "éé"
  const std::string cut = LockFileName(dir + wide);
  const std::size_t tilde = cut.rfind('~');
  // Without a tilde the index below would be out of range, so the test stops here.
  ASSERT_NE(tilde, std::string::npos);
  // The tilde follows the piece kept of the name. 0xC3 is the first byte of é, so finding it right
  // before the tilde would mean that its second byte, 0xA9, was cut off.
  EXPECT_NE(static_cast<unsigned char>(cut[tilde - 1]), 0xC3) << "a character cut in two";
}

// The bounds of reading a checksum file.

struct ReadCase {
  std::string label;
  std::string text;
  bool usable;
  std::string error;  // after "PATH: ", when not usable
  // All the lines not taken, which can be more than the errors kept.
  std::int64_t errorCount;
  // The line numbers, counted from 1, of the errors that are kept.
  std::vector<std::int32_t> shownLines;
  // The part numbers that have a digest, in ascending order; checked only when the file is usable.
  std::vector<std::int32_t> listed;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.label;
}

// 64 hex digits, the length of a SHA-256 digest. Every line uses the same one, so a single
// comparison per part shows that its digest was kept.
const std::string kHex(64, 'a');

std::string Lines(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += line;
  return text;
}

class SetChecksumFile : public EngineTest, public ::testing::WithParamInterface<ReadCase> {};

// Writes the text as the set's checksum file and reads it back. The error count and the lines
// shown are checked for a file given up as well, since both are still filled in then.
TEST_P(SetChecksumFile, KeepsWhatConcernsTheSet) {
  const ReadCase& c = GetParam();
  const std::string base = dir / "x";
  WriteFile(base + ".sha256", TextBytes(c.text));
  const TSetChecksums sums = ReadSetChecksums(base);
  EXPECT_EQ(sums.Usable(), c.usable) << sums.Error;
  if (!c.usable) {
    EXPECT_EQ(sums.Error, base + ".sha256: " + c.error);
  }
  EXPECT_EQ(sums.ErrorCount, c.errorCount);
  std::vector<std::int32_t> shown;
  for (const TChecksumLineError& error : sums.Errors)
    shown.push_back(error.Line);
  EXPECT_EQ(shown, c.shownLines);
  if (c.usable) {
    const std::span<const std::int32_t> numbers = sums.Numbers();
    EXPECT_EQ(std::vector<std::int32_t>(numbers.begin(), numbers.end()), c.listed);
    for (const std::int32_t n : c.listed)
      EXPECT_TRUE(sums.Matches(n, kHex)) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetChecksumFile,
    ::testing::Values(
        ReadCase{
            "a byte-order mark and ./ names, as sha256sum writes and reads them",
            "\xEF\xBB\xBF" + kHex + "  ./x.001\n" + kHex + "  x.002\n" + kHex + " *././x.003\n",
            true,
            "",
            0,
            {},
            {1, 2, 3}},
        ReadCase{"only the first lines not understood are kept, all are counted",
                 kHex + "  x.001\n" + Lines("?\n", 25) + kHex + "  x.002\n" + kHex + "  x.001\n",
                 true,
                 "",
                 26,
                 {2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                 {1, 2}},
        ReadCase{"a thousand bad lines are borne",
                 kHex + "  x.001\n" + Lines("?\n", 1000),
                 true,
                 "",
                 1000,
                 {2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                 {1}},
        ReadCase{"past a thousand bad lines the file is given up",
                 kHex + "  x.001\n" + Lines("?\n", 1001),
                 false,
                 "more than 1000 of its lines are not understood",
                 1001,
                 {2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                 {}},
        ReadCase{"repeats count as bad lines",
                 kHex + "  x.001\n" + Lines(kHex + "  x.001\n", 1001),
                 false,
                 "more than 1000 of its lines are not understood",
                 1001,
                 {2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                 {}},
        // Lines of 96 bytes: 10922 of them make 1 MiB less 64 bytes, the next one more.
        ReadCase{"past a MiB of lines of other files the file is given up",
                 kHex + "  x.001\n" + Lines(kHex + "  another-file-of-the-directory\n", 11000),
                 false,
                 "more than 1 MiB of its lines name files that are not parts of this set",
                 10922,
                 {2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                 {}},
        ReadCase{"a line too long to be one",
                 kHex + "  x.001\n" + std::string(5000, 'a') + "\n",
                 true,
                 "",
                 1,
                 {2},
                 {1}}),
    [](const auto& i) { return CaseName(i.index, i.param.label); });

TEST(SetChecksumReader, GivesUpAFileOfOneCharacterLinesAtOnce) {
  // 64 MiB of one-character lines, fed as a file is read: it stops taking them after the
  // first thousand, whatever the size of the file.
  TSetChecksumReader reader(Native("/d/x"), Native("/d/x.sha256"), dkSha256);
  // 32768 lines of two bytes, 64 KiB in all: one chunk alone is already far past the thousand bad
  // lines allowed.
  const std::string chunk = Lines("x\n", 32 * 1024);
  std::int64_t taken = 0;
  // Feed returns false when it wants no more, and a chunk is added only after a true. So 0 means
  // that the very first chunk ended it; the 64 MiB merely bound the loop if it doesn't stop.
  while (taken < 64 * 1024 * 1024 && reader.Feed(chunk))
    taken += static_cast<std::int64_t>(chunk.size());
  EXPECT_EQ(taken, 0) << "it read on after the first chunk";
  const TSetChecksums sums = reader.Finish();
  EXPECT_FALSE(sums.Usable());
  // The errors kept stay few although the chunk held thousands, so a bad file can't fill the
  // memory with them.
  EXPECT_EQ(sums.Errors.size(), kShownLineErrors);
}

// Every name a run writes fits, or the run fails before anything is deleted or written.
struct LongNameCase {
  std::size_t length;  // of the source's name
  int parts;           // of 1 KiB
  bool checksumFile;
  int tooLong;  // 0: the split and the join go through; n: the name that does not fit is
                // that of part n, -1: that of the checksum file
};

void PrintTo(const LongNameCase& c, std::ostream* os) {
  *os << c.length << " bytes, " << c.parts << " parts" << (c.checksumFile ? ", checksum file" : "");
}

class LongNames : public EngineTest, public ::testing::WithParamInterface<LongNameCase> {};

// When a name is too long, the failure has to come before the older part is touched. When all
// names fit, the set is joined again and compared with the source.
TEST_P(LongNames, FitOrNothingIsWritten) {
  const LongNameCase& c = GetParam();
  const std::string src = dir / std::string(c.length, 'n');
  const Bytes source = RandomBytes(static_cast<std::size_t>(c.parts) * 1024, 3);
  WriteFile(src, source);
  // An older part 1 stands in the way of the split. Its text shows afterwards whether anything was
  // deleted or overwritten.
  WriteFile(PartName(src, 1), TextBytes("older"));
  TFileSplitter splitter;
  splitter.SetFileName(src);
  splitter.SetPartSize(1);
  splitter.WriteChecksumFile = c.checksumFile;
  splitter.Split();
  // Empty when the split went through, otherwise the message it failed with.
  const std::string raised = PassedFailure(splitter.Outcome);
  if (c.tooLong != 0) {
    const std::string name = c.tooLong < 0 ? src + ".sha256" : PartName(src, c.tooLong);
    EXPECT_EQ(raised, IoErrorMessage(kErrorNameTooLong, name));
    EXPECT_TRUE(ReadFile(PartName(src, 1)) == TextBytes("older")) << "touched before failing";
    // The source and the older part: no new part, checksum file or hidden file was left.
    EXPECT_EQ(DirectoryNames(dir.Path()).size(), 2U);
    return;
  }
  ASSERT_EQ(raised, "");
  EXPECT_EQ(Exists(src + ".sha256"), c.checksumFile);
  CreateDir(dir / "out");
  TJoiner joiner;
  joiner.SetSplitFileName(src + ".001");
  joiner.SetOutputDir(dir / "out");
  joiner.Join();
  EXPECT_FALSE(joiner.HasError) << joiner.ErrorMessage;
  // Without a checksum file the join still succeeds, but doesn't claim to have verified anything.
  EXPECT_EQ(joiner.Verified, c.checksumFile);
  EXPECT_TRUE(ReadFile(dir / ("out/" + std::string(c.length, 'n'))) == source);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LongNames,
    ::testing::Values(LongNameCase{226, 3, true, 0}, LongNameCase{233, 3, true, 0},
                      LongNameCase{248, 3, true, 0}, LongNameCase{249, 3, true, -1},
                      LongNameCase{251, 3, false, 0}, LongNameCase{251, 1000, false, 1000}),
    [](const auto& i) {
      return CaseName(i.index,
                      std::to_string(i.param.length) + "_" + std::to_string(i.param.parts));
    });

// One run per set: a second fails at once, whatever it would do, and touches nothing.
class SetInUse : public EngineTest, public ::testing::WithParamInterface<const char*> {};

// Holds the set's lock and starts a run, then lets go and starts the same run again. The second
// start shows that the lock alone was the reason for the refusal.
TEST_P(SetInUse, RefusesASecondRunAtOnce) {
  const std::string base = dir / "x.bin";
  const Bytes source = RandomBytes(3000, 4);
  WriteFile(base, source);
  // An older set is there from the start: the joiner needs one to read, and its first part shows
  // whether a refused split changed anything.
  WriteSet(base, {RandomBytes(2048, 5), RandomBytes(10, 6)});
  const Bytes older = ReadFile(PartName(base, 1));
  CreateDir(dir / "out");
  const std::string run = GetParam();
  const auto start = [&] {
    if (run == "split") {
      TFileSplitter splitter;
      splitter.SetFileName(base);
      splitter.SetPartSize(1);
      // The outcome is what counts here, and it is read after the split whether or not that threw.
      try {
        splitter.Split();
      } catch (const Exception&) {
      }
      return splitter.Outcome;
    }
    TJoiner joiner;
    joiner.SetSplitFileName(base + ".001");
    joiner.SetOutputDir(dir / "out");
    joiner.Join();
    return joiner.Outcome;
  };
  {
    // The lock goes by the set's base name. That is why the join is refused as well, although it
    // would write into another directory.
    const TSetLock held(base);
    const TOutcome outcome = start();
    EXPECT_EQ(outcome.Result, rrFailed);
    EXPECT_EQ(outcome.Message, base + " is in use by another Fendro run");
    EXPECT_TRUE(ReadFile(PartName(base, 1)) == older);
    EXPECT_TRUE(DirectoryNames(dir / "out").empty());
  }
  // Let go, the lock leaves nothing behind, and the run goes through.
  EXPECT_EQ(start().Result, rrDone);
  // Also covers the lock of the run that just went through, not only the one held above.
  for (const std::string& name : DirectoryNames(dir.Path()))
    EXPECT_EQ(name.find("fendro-lock"), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(Runs, SetInUse, ::testing::Values("split", "join"));

}  // namespace
}  // namespace fendro::test
