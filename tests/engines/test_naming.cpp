// Part names, path helpers, file queries and text-to-number conversion.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <climits>
#include <filesystem>

#include "Convert.h"
#include "Exceptions.h"
#include "Files.h"
#include "MCommon.h"
#include "MUtil.h"
#include "Path.h"
#include "test_support.h"

namespace fendro::test {
namespace {

// The expected text is the whole result, so a row pins both the padding and the digits. Rows with
// a negative number expect the text "err".
struct NumberCase {
  std::int32_t n;
  const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NumberCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << c.n;
}

class PartNumberText : public ::testing::TestWithParam<NumberCase> {};

TEST_P(PartNumberText, MatchesTable) {
  EXPECT_EQ(PartNumberToStr(GetParam().n), GetParam().text);
}

// Three digits are a minimum width, not a limit: 99 gives "099", while 1000 gives "1000" uncut.
// GoogleTest accepts only letters, digits and underscores in a case name, so a text such as "-1"
// cannot serve as one unchanged.
INSTANTIATE_TEST_SUITE_P(
    Numbers, PartNumberText,
    ::testing::Values(NumberCase{0, "000"}, NumberCase{1, "001"}, NumberCase{9, "009"},
                      NumberCase{10, "010"}, NumberCase{99, "099"}, NumberCase{100, "100"},
                      NumberCase{999, "999"}, NumberCase{1000, "1000"}, NumberCase{12345, "12345"},
                      NumberCase{INT32_MAX, "2147483647"}, NumberCase{-1, "err"},
                      NumberCase{-250, "err"}, NumberCase{INT32_MIN, "err"}),
    [](const auto& i) { return CaseName(i.index, std::to_string(i.param.n)); });

TEST(PartFileName, AppendsDotAndNumberToBaseAsGiven) {
  EXPECT_EQ(PartFileName("/parts/holiday.avi", 1), "/parts/holiday.avi.001");
  EXPECT_EQ(PartFileName("/parts/holiday.avi", 12), "/parts/holiday.avi.012");
  EXPECT_EQ(PartFileName("/parts/holiday.avi", 1000), "/parts/holiday.avi.1000");
  // The base is not checked: an empty one, or one ending in a slash, still gets its suffix. A
  // negative number shows up in the name as "err" and raises nothing.
  EXPECT_EQ(PartFileName("", 1), ".001");
  EXPECT_EQ(PartFileName("/parts/", 2), "/parts/.002");
  EXPECT_EQ(PartFileName("x", -3), "x.err");
}

// A name's part number: the one spelling PartFileName gives it, else none.
TEST(PartNumberOfName, OnlyTheSpellingPartFileNameGives) {
  // Zero means "not a part of x". "x.0001" reads as 1, but PartFileName would write "x.001", so it
  // is refused; "x.2147483648" is one past INT32_MAX. In the last row the base differs from "x".
  const std::pair<const char*, std::int32_t> cases[] = {
      {"x.001", 1},  {"x.999", 999}, {"x.1000", 1000}, {"x.2147483647", INT32_MAX},
      {"x.0001", 0}, {"x.01000", 0}, {"x.000", 0},     {"x.0000", 0},
      {"x.01", 0},   {"x.1", 0},     {"x.00a", 0},     {"x.2147483648", 0},
      {"y.001", 0},  {"x001", 0},    {"x.y.001", 0},   {"xx.001", 0}};
  for (const auto& [name, n] : cases)
    EXPECT_EQ(PartNumberOfName(name, "x"), n) << name;
}

// POSIX path syntax; the Windows forms have their own tables.
#ifndef _WIN32
TEST(IncludeBackslash, AddsSeparatorOnlyWhenMissing) {
  // An empty path has to stay empty: a slash added to it would turn a relative path into the root
  // directory.
  EXPECT_EQ(IncludeBackslash(""), "");
  EXPECT_EQ(IncludeBackslash("/tmp"), "/tmp/");
  EXPECT_EQ(IncludeBackslash("/tmp/"), "/tmp/");
  EXPECT_EQ(IncludeBackslash("/"), "/");
  EXPECT_EQ(IncludeBackslash("rel/dir"), "rel/dir/");
  EXPECT_EQ(IncludeBackslash("a//"), "a//");
}

TEST(NativePath, LeavesPosixPathsAlone) {
  // On POSIX a backslash is an ordinary character in a file name, so converting it would name a
  // different file.
  EXPECT_EQ(NativePath(R"(/a/b\c.001)"), R"(/a/b\c.001)");
}

// The directory keeps its trailing slash and the extension its dot, so in each row dir followed by
// name gives the path again.
struct PathCase {
  const char* path;
  const char* name;
  const char* dir;
  const char* ext;
};

void PrintTo(const PathCase& c, std::ostream* os) {
  *os << '"' << c.path << '"';
}

class PathParts : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathParts, SplitsAtLastSlash) {
  const PathCase& c = GetParam();
  EXPECT_EQ(ExtractFileName(c.path), c.name);
  EXPECT_EQ(ExtractFilePath(c.path), c.dir);
  EXPECT_EQ(ExtractFileExt(c.path), c.ext);
  const std::string path = c.path;
  // For "/sets/movie.avi.001" this is 5. For a path without a slash it is npos, and
  // LastDelimiter's result must compare equal to that too.
  const auto slash = path.rfind('/');
  EXPECT_EQ(LastDelimiter(path), slash);
}

// Only a dot in the file name starts an extension, so "/dir.001/file" has none, and only the last
// dot counts: "x.tar.gz" gives ".gz". A name ending in a dot has "." as its extension.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathParts,
    ::testing::Values(PathCase{"/video/holiday.avi", "holiday.avi", "/video/", ".avi"},
                      PathCase{"holiday.avi", "holiday.avi", "", ".avi"},
                      PathCase{"/holiday.avi", "holiday.avi", "/", ".avi"},
                      PathCase{"/sets/movie.avi.001", "movie.avi.001", "/sets/", ".001"},
                      PathCase{"/dir.001/file", "file", "/dir.001/", ""},
                      PathCase{"/a/b/", "", "/a/b/", ""}, PathCase{"/", "", "/", ""},
                      PathCase{"", "", "", ""}, PathCase{"noext", "noext", "", ""},
                      PathCase{"x.tar.gz", "x.tar.gz", "", ".gz"},
                      PathCase{"/d/a.", "a.", "/d/", "."},
                      PathCase{"a\\b.txt", "a\\b.txt", "", ".txt"}),
    [](const auto& i) { return CaseName(i.index, i.param.path); });
#endif

class FileQueries : public EngineTest {};

TEST_F(FileQueries, FileSizeByName) {
  WriteFile(dir / "f1500", RandomBytes(1500, 1));
  WriteFile(dir / "empty", {});
  EXPECT_EQ(FileSizeByName(dir / "f1500"), 1500);
  EXPECT_EQ(FileSizeByName(dir / "empty"), 0);
  // A missing file gives -1, which keeps it apart from an empty file's 0.
  EXPECT_EQ(FileSizeByName(dir / "absent"), -1);
  EXPECT_EQ(FileSizeByName(dir / "nodir/f1500"), -1);
  EXPECT_EQ(FileSizeByName(""), -1);
}

// FIFOs, symbolic links and /dev: POSIX only.
#ifndef _WIN32
TEST_F(FileQueries, FileExistsCountsOnlyRegularFiles) {
  WriteFile(dir / "regular", TextBytes("x"));
  std::filesystem::create_directory(dir / "subdir");
  // The result is asserted because FileExists would also return false for a FIFO that was never
  // made, and the check below would then prove nothing.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir / "regular", dir / "link");
  // Creating a link does not need its target to exist. FileExists judges what a link leads to, so
  // this one counts as absent.
  std::filesystem::create_symlink(dir / "absent", dir / "dangling");
  std::filesystem::create_directory_symlink(dir / "subdir", dir / "dirlink");

  EXPECT_TRUE(FileExists(dir / "regular"));
  EXPECT_TRUE(FileExists(dir / "link"));
  EXPECT_FALSE(FileExists(dir / "subdir"));
  EXPECT_FALSE(FileExists(dir / "fifo"));
  EXPECT_FALSE(FileExists(dir / "dangling"));
  EXPECT_FALSE(FileExists(dir / "dirlink"));
  EXPECT_FALSE(FileExists(dir / "absent"));
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists("/dev/null"));
  EXPECT_TRUE(DirectoryExists(dir / "subdir"));
  EXPECT_FALSE(DirectoryExists(dir / "regular"));
}
#endif

TEST_F(FileQueries, SparseFileBeyond4GiBHasExactSize) {
  // This is 5368709127. Cut to 32 bits it would read 1073741831, so a truncated size cannot pass.
  // The shift is done in 64 bits because 5 << 30 does not fit an int.
  const std::int64_t big = (std::int64_t{5} << 30) + 7;
  WriteFile(dir / "big", {});
  // Growing the file by resizing avoids writing 5 GiB of data.
  std::filesystem::resize_file(dir / "big", static_cast<std::uintmax_t>(big));
  EXPECT_EQ(FileSizeByName(dir / "big"), big);
}

TEST(AddSize, RaisesIntegerOverflowAtInt64Limits) {
  EXPECT_EQ(AddSize(INT64_MAX - 1, 1), INT64_MAX);
  EXPECT_EQ(AddSize(std::int64_t{3} << 32, 5), (std::int64_t{3} << 32) + 5);
  EXPECT_EQ(AddSize(INT64_MIN, 0), INT64_MIN);
  // The first pair spells out the type that the braced pairs after it take. INT64_MAX / 2 + 1 is
  // 2^62, and twice that is 2^63, one above the limit, though each addend is well within range.
  for (const auto& [a, b] : {std::pair<std::int64_t, std::int64_t>{INT64_MAX, 1},
                             {1, INT64_MAX},
                             {INT64_MAX / 2 + 1, INT64_MAX / 2 + 1},
                             {INT64_MIN, -1}}) {
    SCOPED_TRACE(std::to_string(a) + " + " + std::to_string(b));
    try {
      AddSize(a, b);
      // Reached only if AddSize returns. It records a failure without throwing, so the handler
      // below does not swallow it.
      ADD_FAILURE() << "no overflow raised";
    } catch (const EIntOverflow& e) {
      EXPECT_EQ(e.Message(), "Integer overflow");
    }
  }
}

// The value is read only when valid is true; rows that must fail hold 0 there as a filler.
struct ConvertCase {
  const char* text;
  bool valid;
  std::int32_t value;
};

void PrintTo(const ConvertCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class StrToIntCases : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(StrToIntCases, ConvertsOrRaises) {
  const ConvertCase& c = GetParam();
  if (c.valid) {
    EXPECT_EQ(StrToInt(c.text), c.value);
    return;
  }
  try {
    StrToInt(c.text);
    ADD_FAILURE() << "no error for '" << c.text << "'";
  } catch (const EConvertError& e) {
    // The message quotes the text exactly as given, spaces included: "12 " yields "'12 ' is not a
    // valid integer value".
    EXPECT_EQ(e.Message(), std::string("'") + c.text + "' is not a valid integer value");
  }
}

// Leading blanks and a sign are accepted, but a trailing blank is not. Leading zeros do not mean
// octal, and a hexadecimal prefix is refused. Each 32-bit limit is paired with the number just
// beyond it.
INSTANTIATE_TEST_SUITE_P(
    Texts, StrToIntCases,
    ::testing::Values(ConvertCase{"1400", true, 1400}, ConvertCase{"0", true, 0},
                      ConvertCase{" 12", true, 12}, ConvertCase{"+7", true, 7},
                      ConvertCase{"-15", true, -15}, ConvertCase{"007", true, 7},
                      ConvertCase{"2147483647", true, INT32_MAX},
                      ConvertCase{"-2147483648", true, INT32_MIN}, ConvertCase{"", false, 0},
                      ConvertCase{"2147483648", false, 0}, ConvertCase{"-2147483649", false, 0},
                      ConvertCase{"99999999999999999999", false, 0}, ConvertCase{"-", false, 0},
                      ConvertCase{"  ", false, 0}, ConvertCase{"12 ", false, 0},
                      ConvertCase{"1a", false, 0}, ConvertCase{"0x10", false, 0}),
    [](const auto& i) { return CaseName(i.index, i.param.text); });

}  // namespace
}  // namespace fendro::test
