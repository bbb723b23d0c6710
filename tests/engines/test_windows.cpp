// Windows only: the drive, UNC and relative path forms, wide-character and long paths, the
// kinds of file that count as absent, and Windows error codes as the user reads them.
#include <windows.h>
#undef DeleteFile  // the Win32 macro would rename ours

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "Exceptions.h"
#include "Files.h"
#include "MChecksum.h"
#include "MJoin.h"
#include "MSplit.h"
#include "MUtil.h"
#include "Path.h"
#include "test_support.h"

namespace fendro::test {
namespace {

namespace fs = std::filesystem;

// One path with its expected split. The directory keeps its closing delimiter, so dir followed by
// name gives the path again.
struct WinPathCase {
  const char* path;
  const char* dir;   // ExtractFilePath
  const char* name;  // ExtractFileName
  // Index of the last delimiter, counted from 0, or npos if there is none. In C:\video\holiday.avi
  // the colon is 1 and the backslashes are 2 and 8, so 8 is expected.
  std::string::size_type last;
};

void PrintTo(const WinPathCase& c, std::ostream* os) {
  *os << '"' << c.path << '"';
}

class WindowsPathParts : public ::testing::TestWithParam<WinPathCase> {};

// The three functions must agree: the directory is the first last + 1 characters and the name is
// the rest. Without a delimiter the directory is empty and the whole path is the name.
TEST_P(WindowsPathParts, SplitAtLastBackslashOrColon) {
  const WinPathCase& c = GetParam();
  EXPECT_EQ(LastDelimiter(c.path), c.last);
  EXPECT_EQ(ExtractFilePath(c.path), c.dir);
  EXPECT_EQ(ExtractFileName(c.path), c.name);
}

constexpr auto npos = std::string::npos;

// The split is purely textual. In \\server\share the last backslash is at 8, so "share" counts as
// the name, and a bare "C:" is all directory with an empty name.
INSTANTIATE_TEST_SUITE_P(
    Forms, WindowsPathParts,
    ::testing::Values(WinPathCase{R"(C:\video\holiday.avi)", R"(C:\video\)", "holiday.avi", 8},
                      WinPathCase{R"(C:\holiday.avi)", R"(C:\)", "holiday.avi", 2},
                      WinPathCase{R"(C:\)", R"(C:\)", "", 2},
                      WinPathCase{"C:holiday.avi", "C:", "holiday.avi", 1},
                      WinPathCase{"C:", "C:", "", 1},
                      WinPathCase{R"(\\server\share\x.bin)", R"(\\server\share\)", "x.bin", 14},
                      WinPathCase{R"(\\server\share)", R"(\\server\)", "share", 8},
                      WinPathCase{R"(video\holiday.avi)", R"(video\)", "holiday.avi", 5},
                      WinPathCase{R"(..\up.bin)", R"(..\)", "up.bin", 2},
                      WinPathCase{R"(\rooted.bin)", R"(\)", "rooted.bin", 0},
                      WinPathCase{"holiday.avi", "", "holiday.avi", npos},
                      // "/" is no delimiter in these paths' syntax.
                      WinPathCase{"a/b.txt", "", "a/b.txt", npos}),
    [](const auto& i) { return CaseName(i.index, i.param.path); });

// A dot counts only after the last delimiter, so ".001" in the name of a directory must not make
// the file in it look like a part.
TEST(WindowsPaths, ExtensionStopsAtBackslashAndColon) {
  EXPECT_EQ(ExtractFileExt(R"(D:\sets\movie.avi.001)"), ".001");
  EXPECT_EQ(ExtractFileExt(R"(D:\dir.001\file)"), "");
  EXPECT_EQ(ExtractFileExt("D.001:file"), "");
}

TEST(WindowsPaths, IncludeBackslashOnDriveUncAndRelativeForms) {
  // An empty directory stays empty: adding a backslash would turn the current directory into the
  // root of the drive.
  EXPECT_EQ(IncludeBackslash(""), "");
  EXPECT_EQ(IncludeBackslash(R"(C:\temp)"), R"(C:\temp\)");
  EXPECT_EQ(IncludeBackslash(R"(C:\temp\)"), R"(C:\temp\)");
  EXPECT_EQ(IncludeBackslash(R"(C:\)"), R"(C:\)");
  EXPECT_EQ(IncludeBackslash("C:"), R"(C:\)");
  EXPECT_EQ(IncludeBackslash(R"(\\server\share)"), R"(\\server\share\)");
  EXPECT_EQ(IncludeBackslash("rel"), R"(rel\)");
  // Only the end of the path is completed; the slash inside stays, because turning it round is the
  // work of NativePath.
  EXPECT_EQ(IncludeBackslash("a/b"), R"(a/b\)");
}

// The path functions do not split at "/", as the a/b.txt case above shows, so typed paths need
// this conversion before they are taken apart.
TEST(WindowsPaths, TypedSlashesBecomeBackslashes) {
  EXPECT_EQ(NativePath("parts/movie.avi.001"), R"(parts\movie.avi.001)");
  EXPECT_EQ(NativePath("C:/sets/x.001"), R"(C:\sets\x.001)");
  EXPECT_EQ(NativePath(R"(\\server\share\x.bin)"), R"(\\server\share\x.bin)");
}

struct SplitNameCase {
  const char* path;
  const char* outputDir;
  const char* baseName;
  const char* firstPart;
};

void PrintTo(const SplitNameCase& c, std::ostream* os) {
  *os << '"' << c.path << '"';
}

class WindowsSplitterNames : public ::testing::TestWithParam<SplitNameCase> {};

// A fresh splitter takes its output directory from the source and forms the first part name from
// directory, base name and ".001". FileName itself stays as given. For C:holiday.avi the directory
// "C:" gains a backslash, so the first part is expected at C:\holiday.avi.001.
TEST_P(WindowsSplitterNames, NewSplitterDerivesOutputDirAndNames) {
  const SplitNameCase& c = GetParam();
  TFileSplitter s;
  s.SetFileName(c.path);
  EXPECT_EQ(s.FileName, c.path);
  EXPECT_EQ(s.OutputDir, c.outputDir);
  EXPECT_EQ(s.BaseName, c.baseName);
  EXPECT_EQ(s.FirstPartName, c.firstPart);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, WindowsSplitterNames,
    ::testing::Values(
        SplitNameCase{R"(C:\video\holiday.avi)", R"(C:\video\)", "holiday.avi",
                      R"(C:\video\holiday.avi.001)"},
        SplitNameCase{R"(C:\holiday.avi)", R"(C:\)", "holiday.avi", R"(C:\holiday.avi.001)"},
        SplitNameCase{R"(\\server\share\x.bin)", R"(\\server\share\)", "x.bin",
                      R"(\\server\share\x.bin.001)"},
        SplitNameCase{"C:holiday.avi", R"(C:\)", "holiday.avi", R"(C:\holiday.avi.001)"},
        SplitNameCase{"holiday.avi", "", "holiday.avi", "holiday.avi.001"}),
    [](const auto& i) { return CaseName(i.index, i.param.path); });

TEST(WindowsSplitterNames, FirstDirectoryStaysUntilSetOutputDir) {
  TFileSplitter s;
  s.SetFileName(R"(C:\video\holiday.avi)");
  s.SetFileName(R"(E:\other\x.bin)");
  EXPECT_EQ(s.OutputDir, R"(C:\video\)");
  EXPECT_EQ(s.FirstPartName, R"(C:\video\x.bin.001)");
  s.SetOutputDir(R"(D:\parts\)");
  EXPECT_EQ(s.FirstPartName, R"(D:\parts\x.bin.001)");
}

// The joiner works the names backwards: it drops ".001" to get the base name and joins into the
// source directory unless told otherwise. No files exist here, so only the handling of names is
// tested.
TEST(WindowsJoinerNames, DriveRootAndBareFirstParts) {
  TJoiner joiner;
  joiner.SetSplitFileName(R"(D:\sets\movie.avi.001)");
  EXPECT_FALSE(joiner.HasError);
  EXPECT_EQ(joiner.SourceDir, R"(D:\sets\)");
  EXPECT_EQ(joiner.OutputDir, R"(D:\sets\)");
  EXPECT_EQ(joiner.BaseName, "movie.avi");
  EXPECT_EQ(joiner.OutputFileName, R"(D:\sets\movie.avi)");

  TJoiner root;
  root.SetSplitFileName(R"(D:\x.001)");
  EXPECT_EQ(root.SourceDir, R"(D:\)");
  EXPECT_EQ(root.BaseName, "x");
  EXPECT_EQ(root.OutputFileName, R"(D:\x)");

  TJoiner bare;
  bare.SetSplitFileName("x.001");
  EXPECT_EQ(bare.SourceDir, "");
  EXPECT_EQ(bare.OutputFileName, "x");

  // Given without a closing backslash and stored with one. A directory set this way survives the
  // next SetSplitFileName, which otherwise would have gone back to D:\sets\.
  joiner.SetOutputDir(R"(E:\out)");
  EXPECT_EQ(joiner.OutputDir, R"(E:\out\)");
  joiner.SetSplitFileName(R"(D:\sets\movie.avi.001)");
  EXPECT_EQ(joiner.OutputFileName, R"(E:\out\movie.avi)");
}

TEST(WindowsChecksumNames, SetOnDrive) {
  TChecksum sum;
  sum.SetFileName(R"(D:\sets\n.txt.001)");
  EXPECT_TRUE(sum.IsSplitSet);
  // Here BaseName holds the full path, unlike in the splitter and the joiner, where it is the bare
  // name.
  EXPECT_EQ(sum.BaseName, R"(D:\sets\n.txt)");
  EXPECT_EQ(sum.FileDir, R"(D:\sets\)");
  // The ".001" belongs to the directory, so the file is taken as a single one and its base name is
  // the path unchanged.
  sum.SetFileName(R"(D:\dir.001\file)");
  EXPECT_FALSE(sum.IsSplitSet);
  EXPECT_EQ(sum.BaseName, R"(D:\dir.001\file)");
}

class WindowsFiles : public EngineTest {};

// Written and read through the standard library's own wide conversion, never ours.
void WriteWide(const fs::path& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // On failure this returns only from the helper, with the failure recorded; the calling test goes
  // on.
  ASSERT_TRUE(out.good());
}

// A file that cannot be opened reads as empty, so the comparison with the expected bytes fails and
// nothing throws.
Bytes ReadWide(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies the UTF-8 bytes unchanged into a plain string. The path's own string() would convert to
// the ANSI code page and lose these characters.
std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Greek, Japanese, Cyrillic and an emoji: no ANSI code page holds them all. The files exist
// under these names only if the UTF-8 inside became the right UTF-16 at the system.
TEST_F(WindowsFiles, WideCharacterPathRoundTrip) {
  const fs::path wideDir = fs::path(dir.Path()) / L"\u03a9\u03bc\u03ad\u03b3\u03b1-\u65e5\u672c";
  ASSERT_TRUE(fs::create_directory(wideDir));
  // The last character lies beyond U+FFFF and takes two UTF-16 units, which a conversion working
  // one unit at a time would break.
  const fs::path wideSource = wideDir / L"\u0436\u00e9\U0001F600.bin";
  const std::string source = Utf8(wideSource);
  const Bytes data = RandomBytes(5000, 7);
  WriteWide(wideSource, data);
  EXPECT_TRUE(FileExists(source));
  EXPECT_EQ(FileSizeByName(source), 5000);

  TFileSplitter splitter;
  splitter.SetFileName(source);
  // This size cuts the 5000 bytes into three parts, the number that the loop, the joiner and the
  // checksum below all expect.
  splitter.SetPartSize(2);
  splitter.Split();
  // Uses += on a path, which appends the suffix to the name; the / operator would have made it an
  // entry in a directory.
  for (const wchar_t* n : {L".001", L".002", L".003"}) {
    fs::path part = wideSource;
    part += n;
    EXPECT_TRUE(fs::is_regular_file(part)) << Utf8(part);
  }

  fs::path original = wideSource;
  original += L".orig";
  // Moves the source aside so that its name is free. The join can then write under exactly that
  // name, which is what OutputFileName is expected to be.
  fs::rename(wideSource, original);
  TJoiner joiner;
  joiner.SetSplitFileName(source + ".001");
  EXPECT_EQ(joiner.PartCount, 3);
  EXPECT_EQ(joiner.OutputFileName, source);
  joiner.Join();
  ASSERT_FALSE(joiner.HasError) << joiner.ErrorMessage;
  // Compares with == inside EXPECT_TRUE so that a mismatch does not print thousands of bytes.
  EXPECT_TRUE(ReadWide(wideSource) == data);

  TChecksum sum;
  sum.SetFileName(source + ".001");
  EXPECT_EQ(sum.FileCount, 3);
  sum.Calculate();
  // The sum over the three parts must equal the sum over the undivided data, so the calculation
  // has to carry on across the part borders.
  EXPECT_EQ(sum.Value, OracleValue(data));
}

// Deeper than MAX_PATH: reachable only through the "\\?\" form.
TEST_F(WindowsFiles, LongPathRoundTrip) {
  std::string deep = dir.Path();
  // Each pass adds 61 characters, 60 letters and a delimiter, and creates that level before the
  // next goes into it. The loop ends at 400 or more, well past MAX_PATH, while every single name
  // stays short enough for the file system.
  while (deep.size() < 400) {
    deep += std::string(60, 'd') + kPathDelim;
    ASSERT_TRUE(CreateDir(deep)) << deep.size() << ": " << ::GetLastError();
  }
  ASSERT_TRUE(DirectoryExists(deep));
  // The path ends in a delimiter after the loop, so the file name can be appended directly.
  const std::string source = deep + "long.bin";
  const Bytes data = RandomBytes(3000, 8);
  {
    // The file is closed before the block ends, so the size check and the split that follow see
    // all 3000 bytes on disk.
    TUntypedFile out;
    out.Rewrite(source);
    EXPECT_EQ(out.BlockWrite(data.data(), static_cast<int>(data.size())), 3000);
    out.Close();
  }
  EXPECT_TRUE(FileExists(source));
  EXPECT_EQ(FileSizeByName(source), 3000);

  TFileSplitter splitter;
  splitter.SetFileName(source);
  splitter.SetPartSize(1);
  splitter.Split();
  ASSERT_TRUE(FileExists(source + ".003"));
  // Frees the name for the join, and shows that deleting works at this depth too.
  ASSERT_TRUE(DeleteFile(source));
  TJoiner joiner;
  joiner.SetSplitFileName(source + ".001");
  joiner.Join();
  ASSERT_FALSE(joiner.HasError) << joiner.ErrorMessage;
  TChecksum sum;
  sum.SetFileName(source);
  sum.Calculate();
  // The joined file is checked against the data in memory, since the original it was split from is
  // already gone.
  EXPECT_EQ(sum.Value, OracleValue(data));
  // Deletes the three parts and the joined file one by one, so each delete is itself tested on a
  // long path.
  for (int n = 1; n <= 3; ++n)
    EXPECT_TRUE(DeleteFile(PartFileName(source, n)));
  EXPECT_TRUE(DeleteFile(source));
  EXPECT_FALSE(FileExists(source));
}

TEST_F(WindowsFiles, OnlyRegularFilesExist) {
  WriteFile(dir / "regular", TextBytes("x"));
  // A directory and a regular file are each asked about through both functions, and exactly one
  // may say yes to each of them.
  fs::create_directory(dir / "subdir");
  EXPECT_TRUE(FileExists(dir / "regular"));
  EXPECT_FALSE(FileExists(dir / "subdir"));
  EXPECT_TRUE(DirectoryExists(dir / "subdir"));
  EXPECT_FALSE(DirectoryExists(dir / "regular"));
  EXPECT_FALSE(FileExists(dir / "absent"));
  // Reading a device as a part would never end, or wait for the keyboard.
  for (const char* device : {"NUL", "CON", "nul", R"(\\.\NUL)"})
    EXPECT_FALSE(FileExists(device)) << device;
}

// Leaves out the path, so the text stands alone; with a path, as further down, the name is
// appended after a colon.
std::string Message(int code) {
  return IoErrorMessage(code);
}

// Several system codes share one text: a missing file and a missing directory read the same, as do
// a denied and a shared file. Codes without a text of their own, 21 and 123 here, fall back to the
// bare number.
TEST(WindowsErrors, CodesMapToTheUsersTexts) {
  EXPECT_EQ(Message(ERROR_FILE_NOT_FOUND), "File not found");
  EXPECT_EQ(Message(ERROR_PATH_NOT_FOUND), "File not found");
  EXPECT_EQ(Message(ERROR_ACCESS_DENIED), "File access denied");
  EXPECT_EQ(Message(ERROR_SHARING_VIOLATION), "File access denied");
  EXPECT_EQ(Message(ERROR_DISK_FULL), "Disk full");
  EXPECT_EQ(Message(ERROR_HANDLE_DISK_FULL), "Disk full");
  EXPECT_EQ(Message(ERROR_TOO_MANY_OPEN_FILES), "Too many open files");
  EXPECT_EQ(Message(ERROR_NOT_READY), "I/O error 21");
  EXPECT_EQ(Message(ERROR_INVALID_NAME), "I/O error 123");
}

// The codes the system really gives, not only the table.
TEST_F(WindowsFiles, FailedOpensCarryTheSystemsCode) {
  // Runs one open and returns the code and message of its error. An open that succeeds gives 0 and
  // "no error", so it shows up as a readable mismatch. Exceptions of any other type pass through
  // and fail the test.
  const auto failure = [](const std::function<void()>& open) {
    try {
      open();
    } catch (const EInOutError& e) {
      return std::make_pair(e.ErrorCode, e.Message());
    }
    return std::make_pair(0, std::string("no error"));
  };
  const auto expect = [](int code, const std::string& text, const std::string& path) {
    return std::make_pair(code, text + ": " + path);
  };
  // One object serves every attempt, so a failed open must leave it ready for the next.
  TUntypedFile file;
  EXPECT_EQ(failure([&] { file.OpenRead(dir / "absent"); }),
            expect(ERROR_FILE_NOT_FOUND, "File not found", dir / "absent"));
  // The missing directory gives a different code from the missing file, though the user reads the
  // same text; comparing the pair checks both.
  EXPECT_EQ(failure([&] { file.OpenRead(dir / "nodir/absent"); }),
            expect(ERROR_PATH_NOT_FOUND, "File not found", dir / "nodir/absent"));
  fs::create_directory(dir / "subdir");
  EXPECT_EQ(failure([&] { file.Rewrite(dir / "subdir"); }),
            expect(ERROR_ACCESS_DENIED, "File access denied", dir / "subdir"));
  // Any other code says what the system calls it.
  EXPECT_EQ(IoErrorMessage(ERROR_NOT_READY, "A:\\x"),
            "I/O error 21 (" + SystemErrorText(21) + "): A:\\x");
  // Makes sure that the system supplied real words here. The comparison before it would also hold
  // if the text were only the number.
  EXPECT_NE(SystemErrorText(ERROR_NOT_READY), "code 21");

  // A file another program holds without sharing.
  WriteFile(dir / "held", TextBytes("x"));
  // A share mode of 0 makes any further open fail until the handle is closed, even within this
  // process, so no second program is needed. CreateFileW reports failure as INVALID_HANDLE_VALUE,
  // not as null.
  const HANDLE held = ::CreateFileW(fs::path(dir / "held").wstring().c_str(), GENERIC_READ, 0,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(failure([&] { file.OpenRead(dir / "held"); }),
            expect(ERROR_SHARING_VIOLATION, "File access denied", dir / "held"));
  ::CloseHandle(held);
}

// The join's output is written under a temporary name and renamed without replacing: a name
// taken meanwhile is never overwritten, and no temporary file stays behind.
TEST_F(WindowsFiles, JoinNeverReplacesANameTakenSinceTheAnalysis) {
  const std::string base = dir / "movie.avi";
  const Bytes data = RandomBytes(3000, 9);
  WriteSet(base,
           {Bytes(data.begin(), data.begin() + 2048), Bytes(data.begin() + 2048, data.end())});
  TJoiner joiner;
  // Chooses the output name while it is still free. The file written next takes that name before
  // Join runs, which is the situation under test.
  joiner.SetSplitFileName(base + ".001");
  ASSERT_EQ(joiner.OutputFileName, base);
  WriteFile(base, TextBytes("taken meanwhile"));
  joiner.Join();
  ASSERT_FALSE(joiner.HasError) << joiner.ErrorMessage;
  EXPECT_TRUE(ReadFile(base) == TextBytes("taken meanwhile"));
  // Join falls back to another name and records it, so OutputFileName after the join may differ
  // from what the analysis announced. It is not an error.
  EXPECT_EQ(joiner.OutputFileName, base + ".joined");
  EXPECT_TRUE(ReadFile(base + ".joined") == data);
  for (const std::string& name : DirectoryNames(dir.Path()))
    EXPECT_EQ(name.find("fendro-partial"), std::string::npos) << name;
}

// A hard link to the source is the source: splitting into it would destroy what is read.
TEST_F(WindowsFiles, OutputThatIsTheSourceUnderAnotherNameIsRefused) {
  const std::string src = dir / "src.bin";
  WriteFile(src, RandomBytes(3000, 10));
  const std::string alias = dir / "alias.bin";
  // The new name comes first and the existing file second. The volume must support hard links, as
  // NTFS does.
  ASSERT_TRUE(::CreateHardLinkW(fs::path(alias).wstring().c_str(), fs::path(src).wstring().c_str(),
                                nullptr));
  // Checked first because two empty optionals compare equal: without it the next line would pass
  // even if neither file gave an identity.
  ASSERT_TRUE(FileIdOf(src).has_value());
  EXPECT_EQ(FileIdOf(src), FileIdOf(alias));
  EXPECT_NE(FileIdOf(src), FileIdOf(dir / "other"));

  TUntypedFile reading;
  reading.OpenRead(src);
  TUntypedFile writing;
  try {
    // The open source is handed over so that Rewrite can compare the two files. The names differ,
    // so comparing paths would not reveal that they are one file.
    writing.Rewrite(alias, reading);
    ADD_FAILURE() << "the source was opened for writing";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), std::string(kFileBeingRead) + ": " + alias);
  }
  // Rewriting would have emptied the file, so the full size shows that the refusal came before any
  // truncation.
  EXPECT_EQ(FileSizeByName(src), 3000);
  fs::create_directory(dir / "in-the-way");
  // A directory in the place of the output is refused, while a name that does not exist yet is
  // acceptable.
  EXPECT_THROW(CheckOutputPath(dir / "in-the-way"), EInOutError);
  EXPECT_NO_THROW(CheckOutputPath(dir / "absent"));
  EXPECT_EQ(EntryKindOf(src), TEntryKind::File);
  EXPECT_EQ(EntryKindOf(dir / "in-the-way"), TEntryKind::Other);
  EXPECT_EQ(EntryKindOf(dir / "absent"), TEntryKind::None);
}

TEST_F(WindowsFiles, RenameNoReplaceLeavesATakenNameAlone) {
  WriteFile(dir / "a", TextBytes("a"));
  WriteFile(dir / "b", TextBytes("b"));
  // The refusal must leave both files as they were; the contents of "b" are checked here, and the
  // next rename needs "a" still in place.
  EXPECT_FALSE(RenameNoReplace(dir / "a", dir / "b"));
  // In the one error domain, as on POSIX: no Win32 code stands in errno.
  EXPECT_EQ(LastFileError().Kind, TErrorKind::NameTaken);
  EXPECT_TRUE(ReadFile(dir / "b") == TextBytes("b"));
  // The replacing form does overwrite: "b" now holds the contents of "a", and the old name is
  // gone.
  EXPECT_TRUE(RenameReplacing(dir / "a", dir / "b"));
  EXPECT_TRUE(ReadFile(dir / "b") == TextBytes("a"));
  EXPECT_FALSE(FileExists(dir / "a"));
  // The same call that was refused before succeeds once the target name is free.
  EXPECT_TRUE(RenameNoReplace(dir / "b", dir / "c"));
}

TEST(WindowsProgram, OwnPathIsTheExecutable) {
  const std::string self = ProgramFileName();
  // Keeps size() - 4 from wrapping round to a huge unsigned value on a shorter string.
  ASSERT_GE(self.size(), 4u);
  EXPECT_EQ(self.substr(self.size() - 4), ".exe");
  EXPECT_TRUE(FileExists(self));
}

}  // namespace
}  // namespace fendro::test
