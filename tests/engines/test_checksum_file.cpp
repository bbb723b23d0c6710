// Digests, and the checksum file's writer and reader: GNU sha256sum must accept what we
// write, and we must read what GNU, BSD and .sfv tools write, naming every bad line.
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "Digest.h"
#include "Exceptions.h"
#include "MChecksumFile.h"
#include "SplitSet.h"

#include <filesystem>

#include "Files.h"
#include "test_support.h"

namespace fendro::test {
namespace {

// Copies by range, so zero bytes in the data stay in the string.
std::string Str(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

#ifndef _WIN32
// Runs a shell command; its standard output and exit status.
std::pair<std::string, int> Shell(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr)
    return {out, -1};
  char buffer[4096];
  std::size_t n = 0;
  // The pipe is read to its end before pclose, so a command with long output is neither blocked
  // nor cut off. Appending by count keeps zero bytes.
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, n);
  const int status = ::pclose(pipe);
  // A command ended by a signal has no exit status and gives -1, the same as a shell that could
  // not be started.
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}
#endif

// Published test values, which also fix the text form: lower-case hex, padded with zeros to full
// length, as the CRC of empty input shows.
TEST(Digest, KnownValues) {
  EXPECT_EQ(DigestOf(dkSha256, "abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(DigestOf(dkSha256, ""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(DigestOf(dkMd5, "abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(DigestOf(dkCrc32, "123456789"), "cbf43926");
  EXPECT_EQ(DigestOf(dkCrc32, ""), "00000000");
}

// The cut after 7 bytes falls inside a block of SHA-256 and MD5, so the rest of the data has to be
// joined to a partly filled buffer. The second digest uses the same object, and would differ if
// Final left any state behind.
TEST(Digest, PiecesGiveTheDigestOfTheWholeAndFinalStartsOver) {
  const std::string data = Str(RandomBytes(100000, 3));
  for (const TDigestKind kind : {dkSha256, dkMd5, dkCrc32}) {
    TDigest digest(kind);
    digest.Update(data.data(), 7);
    digest.Update(data.data() + 7, data.size() - 7);
    EXPECT_EQ(digest.Final(), DigestOf(kind, data));
    digest.Update("abc", 3);
    EXPECT_EQ(digest.Final(), DigestOf(kind, "abc"));
  }
}

// Names GNU escapes and names it does not.
const std::vector<std::string> kNames = {"plain.bin.001", "with space.001",       "back\\slash.001",
                                         "new\nline.001", "carriage\rreturn.001", "\\leading",
                                         "*star",         " leading blank"};

TEST_F(EngineTest, WriterMatchesGnuSha256sumByteForByteAndPassesItsCheck) {
#ifdef _WIN32
  GTEST_SKIP() << "needs GNU sha256sum and a POSIX shell, which Windows has not";
#else
  std::vector<TChecksumEntry> entries;
  std::string list;
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    // Size and seed change with the index, so a digest written beside the wrong name is noticed.
    const Bytes data = RandomBytes(1000 + i, static_cast<std::uint32_t>(i));
    WriteFile(dir / kNames[i], data);
    entries.push_back({kNames[i], DigestOf(dkSha256, Str(data)), 0});
  }
  // The list holds bare names, so every command below changes into the directory first.
  const std::string text = FormatChecksumFile(entries);
  WriteFile(dir / "set.sha256", TextBytes(text));
  // GNU's own list of the same files, in the same order.
  std::string gnu;
  for (const std::string& name : kNames) {
    std::string quoted;
    for (const char c : name)
      quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    gnu += Shell("cd '" + dir.Path() + "' && sha256sum -- '" + quoted + "'").first;
  }
  EXPECT_EQ(text, gnu);
  // With --strict a badly formed line fails the check too; without it GNU would only warn and
  // could still return 0.
  const auto [out, status] = Shell("cd '" + dir.Path() + "' && sha256sum -c --strict set.sha256");
  EXPECT_EQ(status, 0) << out;
  // A damaged file makes GNU fail: the check above is not vacuous.
  WriteFile(dir / kNames[3], TextBytes("changed"));
  // The damaged file is the one with a newline in its name, so GNU must also have found it through
  // its escaped line. Its messages are captured to keep them out of the test's output.
  EXPECT_NE(Shell("cd '" + dir.Path() + "' && sha256sum -c --strict set.sha256 2>&1").second, 0);
#endif
}

TEST(ChecksumFile, ReaderReadsBackWhatTheWriterWritesForAnyByteInAName) {
  std::vector<TChecksumEntry> entries;
  // Starts at 1 because a zero byte needs a string built with an explicit length, which the entry
  // after the loop has. Every name also ends in a backslash and a newline, so each line has
  // something to escape beside the byte under test.
  for (int b = 1; b < 256; ++b) {
    // Appends, not "n" + string: that trips a false -Wrestrict of GCC 12 at -O3.
    std::string name = "n";
    name += static_cast<char>(b);
    name += "\\\n";
    entries.push_back({name, DigestOf(dkSha256, name), b});
  }
  // The length of 8 counts the zero byte; without it the name would end at nul.
  entries.push_back({std::string("nul\0byte", 8), DigestOf(dkSha256, "x"), 256});
  const TChecksumList list = ParseChecksumFile(FormatChecksumFile(entries), dkSha256);
  ASSERT_TRUE(list.Usable()) << list.Error;
  EXPECT_TRUE(list.Errors.empty());
  ASSERT_EQ(list.Entries.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(list.Entries[i].Name, entries[i].Name) << i;
    EXPECT_EQ(list.Entries[i].Digest, entries[i].Digest) << i;
    EXPECT_EQ(list.Entries[i].Line, static_cast<std::int32_t>(i + 1));
  }
}

// These serve as well-formed digests only; the names listed beside them belong to no files. The
// upper-case one has the same digits, to show that case is folded.
const std::string kSha = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::string kShaUpper = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
const std::string kMd5 = "900150983cd24fb0d6963f7d28e17f72";

// badLines holds line numbers counted from 1, in the order in which the reader reports them.
struct ReadCase {
  std::string label;
  TDigestKind kind;
  std::string text;
  std::vector<std::string> names;  // entries read, in order
  std::vector<std::int32_t> badLines;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.label;
}

class ChecksumFileForms : public ::testing::TestWithParam<ReadCase> {};

// Bad lines do not make a list unusable as long as some entry was read. Whatever the case in the
// text, a digest comes out in lower case and at the full length for its kind, so later comparisons
// can be plain ones.
TEST_P(ChecksumFileForms, Reads) {
  const ReadCase& c = GetParam();
  const TChecksumList list = ParseChecksumFile(c.text, c.kind);
  EXPECT_TRUE(list.Usable()) << list.Error;
  std::vector<std::string> names;
  for (const TChecksumEntry& e : list.Entries) {
    names.push_back(e.Name);
    EXPECT_EQ(e.Digest.size(), DigestHexLength(c.kind));
    EXPECT_EQ(e.Digest.find_first_not_of("0123456789abcdef"), std::string::npos) << e.Digest;
  }
  EXPECT_EQ(names, c.names);
  std::vector<std::int32_t> bad;
  for (const TChecksumLineError& e : list.Errors)
    bad.push_back(e.Line);
  EXPECT_EQ(bad, c.badLines);
}

// A tagged name runs to the last closing bracket before the digest, so b (x) = y stays whole.
// Escapes count only on a line that starts with a backslash. In the case of kept good lines, 1 and
// 9 are good; the others have 63 digits, no blank after the digest, an unknown escape, an empty
// name, a tag of another kind, an unclosed bracket, 65 digits, and an end after 40 digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChecksumFileForms,
    ::testing::Values(
        ReadCase{"gnu text and binary",
                 dkSha256,
                 kSha + "  a.001\n" + kSha + " *a.002\n" + kShaUpper + "  a.003\n",
                 {"a.001", "a.002", "a.003"},
                 {}},
        ReadCase{"gnu escaped", dkSha256, "\\" + kSha + "  a\\\\b\\nc.001\n", {"a\\b\nc.001"}, {}},
        ReadCase{"unescaped backslash is literal", dkSha256, kSha + "  a\\nb\n", {"a\\nb"}, {}},
        ReadCase{"bsd single blank", dkSha256, kSha + " a.001\n", {"a.001"}, {}},
        ReadCase{"bsd tag",
                 dkSha256,
                 "SHA256 (a.001) = " + kSha + "\nSHA256 (b (x) = y) = " + kSha + "\n",
                 {"a.001", "b (x) = y"},
                 {}},
        ReadCase{"bsd tag escaped", dkSha256, "\\SHA256 (a\\nb) = " + kSha + "\n", {"a\nb"}, {}},
        ReadCase{"md5 both forms",
                 dkMd5,
                 kMd5 + "  a.001\nMD5 (a.002) = " + kMd5 + "\n",
                 {"a.001", "a.002"},
                 {}},
        ReadCase{"crlf, comments, blank lines, no final newline",
                 dkSha256,
                 "# made by hand\r\n\r\n" + kSha + "  a.001\r\n   \n" + kSha + "  a.002",
                 {"a.001", "a.002"},
                 {}},
        ReadCase{"sfv",
                 dkCrc32,
                 "; generated\r\nmovie.avi.001 CBF43926\r\nwith space.002\t0000abcd  \r\n",
                 {"movie.avi.001", "with space.002"},
                 {}},
        ReadCase{"bad lines named, good ones kept",
                 dkSha256,
                 kSha + "  a.001\n" + kSha.substr(0, 63) + "  a.002\n" + kSha + "a.003\n" + "\\" +
                     kSha + "  bad\\escape\n" + kSha + "  \n" + "MD5 (a.004) = " + kMd5 + "\n" +
                     "SHA256 (a.005 = " + kSha + "\n" + kSha + "0  a.006\n" + kSha + "  a.007\n" +
                     kSha.substr(0, 40),
                 {"a.001", "a.007"},
                 {2, 3, 4, 5, 6, 7, 8, 10}},
        ReadCase{"md5 digest in a sha256 file",
                 dkSha256,
                 kSha + "  a.001\n" + kMd5 + "  a.002\n",
                 {"a.001"},
                 {2}},
        ReadCase{"sfv bad lines",
                 dkCrc32,
                 "a.001 cbf43926\ncbf43926\na.002 cbf4392\na.003 xyz\n",
                 {"a.001"},
                 {2, 3, 4}}),
    [](const auto& i) { return CaseName(i.index, i.param.label); });

struct WholeCase {
  std::string label;
  TDigestKind kind;
  std::string text;
};

void PrintTo(const WholeCase& c, std::ostream* os) {
  *os << c.label;
}

class ChecksumFileUnusable : public ::testing::TestWithParam<WholeCase> {};

// With no entry at all, the caller must see a failure; an empty list taken as good would let a
// check of nothing pass.
TEST_P(ChecksumFileUnusable, IsAnErrorNotAnEmptySet) {
  const TChecksumList list = ParseChecksumFile(GetParam().text, GetParam().kind);
  EXPECT_FALSE(list.Usable());
  EXPECT_TRUE(list.Entries.empty());
}

// A file of the wrong kind has no line that fits, so it ends here and not as a partial list. The
// binary text is given its length of 9 because it contains a zero byte, and its literal is split
// because the E after \x7f would otherwise be read as a third hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChecksumFileUnusable,
    ::testing::Values(WholeCase{"empty", dkSha256, ""},
                      WholeCase{"only comments", dkSha256, "# nothing\n\n"},
                      WholeCase{"binary", dkSha256,
                                std::string("\x7f"
                                            "ELF\0\x01\x02\n\xff",
                                            9)},
                      WholeCase{"sfv read as sha256", dkSha256, "a.001 cbf43926\n"},
                      WholeCase{"sha256 read as sfv", dkCrc32, kSha + "  a.001\n"},
                      WholeCase{"truncated inside the only line", dkSha256, kSha.substr(0, 30)}),
    [](const auto& i) { return CaseName(i.index, i.param.label); });

// The extension is matched without regard to case, so .MD5 selects dkMd5. The same content under
// .txt is refused: the kind is not guessed from the length of the digests.
TEST_F(EngineTest, ReaderTakesTheKindFromTheExtensionAndReportsFailures) {
  WriteFile(dir / "s.MD5", TextBytes(kMd5 + "  s.001\n"));
  const TSetChecksums sums = ReadSetChecksums(dir / "s", dir / "s.MD5");
  ASSERT_TRUE(sums.Usable()) << sums.Error;
  EXPECT_EQ(sums.Kind, dkMd5);
  EXPECT_EQ(sums.LastPart(), 1);
  // Parts are looked up by number, which the reader took from the listed name: s.001 is part 1.
  EXPECT_TRUE(sums.Matches(1, kMd5));
  const TSetChecksums absent = ReadSetChecksums(dir / "absent", dir / "absent.sha256");
  EXPECT_FALSE(absent.Usable());
  EXPECT_EQ(absent.Error, "File not found: " + dir / "absent.sha256");
  WriteFile(dir / "s.txt", TextBytes(kMd5 + "  s.001\n"));
  EXPECT_FALSE(ReadSetChecksums(dir / "s", dir / "s.txt").Usable());
}

// The digits are checked, and decoded, several at a time: every byte at every place of a
// digest, in either case, must come out as one by one.
TEST(ChecksumFile, EveryByteAtEveryPlaceOfADigestIsTakenOrRefusedAsADigit) {
  // The 22 characters that count as hex digits; every other byte value must make the line bad.
  const std::string digits = "0123456789abcdefABCDEF";
  for (const TDigestKind kind : {dkSha256, dkMd5}) {
    const std::string base = kind == dkSha256 ? kSha : kMd5;
    for (std::size_t at = 0; at < base.size(); ++at) {
      for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        // These two would change what the line is and not just its digit: a newline ends it, and a
        // # in first place turns it into a comment. That leaves 96 * 256 - 98 = 24478 lines to try
        // over both kinds.
        if (c == '\n' || (at == 0 && c == '#'))  // a line end, a comment
          continue;
        std::string hex = base;
        hex[at] = c;
        const bool digit = digits.find(c) != std::string::npos;
        const TChecksumLine line = ParseChecksumLine(hex + "  s.001", kind);
        ASSERT_EQ(line.What, digit ? TChecksumLine::Entry : TChecksumLine::Bad) << at << " " << b;
        if (!digit)
          continue;
        std::string lower = hex;
        // The base is already in lower case, so only the changed place needs folding. The cast
        // matters because tolower is undefined for negative values, which a plain char may hold.
        lower[at] = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        ASSERT_EQ(line.Digest, lower) << at << " " << b;
        // The second way a digest is taken in: added as written, sealed, and then compared with
        // the lower-case form.
        TListedDigests listed(kind);
        listed.Add(1, hex, 1);
        listed.Seal();
        ASSERT_TRUE(listed.Matches(1, lower)) << at << " " << b;
        std::string other = lower;
        // Differs from the listed digest in this one digit, so a comparison that skipped any place
        // would be caught. A 0 becomes 1 and anything else becomes 0, which makes the change
        // certain.
        other[at] = other[at] == '0' ? '1' : '0';
        ASSERT_FALSE(listed.Matches(1, other)) << at << " " << b;
      }
    }
  }
}

TEST_F(EngineTest, SaveReplacesWholeAndLeavesNoTemporaryFile) {
  const std::string path = dir / "s.sha256";
  WriteFile(path, TextBytes("old"));
  SaveChecksumFile(path, FormatChecksumLine(kSha, "s.001"));
  EXPECT_EQ(Str(ReadFile(path)), kSha + "  s.001\n");
  // The listing would show a leftover temporary file; only the finished one may remain.
  EXPECT_EQ(DirectoryNames(dir.Path()), std::vector<std::string>{"s.sha256"});
  // The directory is not created on the way: a save that cannot be made throws.
  EXPECT_THROW(SaveChecksumFile(dir / "no-such-dir/s.sha256", "x"), Exception);
#ifndef _WIN32  // Wine makes no symbolic links
  // A link in the way is replaced; its target keeps its bytes.
  WriteFile(dir / "target", TextBytes("keep"));
  // Writing through the link would overwrite the target, so the save has to put a new file in
  // place of the link itself.
  std::filesystem::create_symlink(dir / "target", dir / "t.sha256");
  SaveChecksumFile(dir / "t.sha256", "x");
  EXPECT_EQ(Str(ReadFile(dir / "target")), "keep");
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "t.sha256"));
#endif
}

}  // namespace
}  // namespace fendro::test
