// The directories the dialogs browse, on the system the tests run on: clean absolute paths,
// roots, the subdirectories of a directory and the volumes; the same cases on POSIX and under
// Wine, with each system's own path syntax.
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <string>
#include <vector>

#include "Directories.h"
#include "Exceptions.h"
#include "Files.h"
#include "Path.h"
#include "test_support.h"

namespace fendro::test {
namespace {

struct PathCase {
  std::string path;
  std::string clean;  // "@" stands for the working directory
};

class CleanDirectories : public ::testing::TestWithParam<PathCase> {};

TEST_P(CleanDirectories, AbsoluteWithoutDotsOrDoubledSeparators) {
  const std::string cwd = CurrentDirectory();
  ASSERT_FALSE(cwd.empty());
  std::string expected = GetParam().clean;
  // A lone "@" is handled apart because substr(2) would throw on a one-character string. For "@/a"
  // it drops the marker and the separator, leaving "a" to be joined to cwd.
  if (expected.starts_with('@'))
    expected = (expected == "@" ? cwd : ChildPath(cwd, expected.substr(2)));
  EXPECT_EQ(CleanDirectory(GetParam().path), expected) << GetParam().path;
}

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(
    Windows, CleanDirectories,
    ::testing::Values(PathCase{"C:\\x\\.\\y\\..\\z\\", "C:\\x\\z"}, PathCase{"C:/x//y", "C:\\x\\y"},
                      PathCase{"C:\\", "C:\\"}, PathCase{"C:\\..", "C:\\"},
                      PathCase{"\\\\server\\share\\x\\..", "\\\\server\\share\\"},
                      PathCase{"", "@"}, PathCase{"a\\b\\..", "@\\a"}));
#else
// In "/x/./y/../z/" the "." goes, ".." takes y with it and the last slash is dropped, which leaves
// "/x/z". A ".." at the root stays there, and relative or empty paths start from the working
// directory.
INSTANTIATE_TEST_SUITE_P(Posix, CleanDirectories,
                         ::testing::Values(PathCase{"/x/./y/../z/", "/x/z"},
                                           PathCase{"//x///y", "/x/y"}, PathCase{"/", "/"},
                                           PathCase{"/..", "/"}, PathCase{"", "@"},
                                           PathCase{"a/b/..", "@/a"}));
#endif

TEST(PathRoots, RootWithinAndChild) {
#ifdef _WIN32
  EXPECT_EQ(RootOf("C:\\x\\y"), "C:\\");
  EXPECT_EQ(RootOf("C:\\"), "C:\\");
  EXPECT_EQ(RootOf("\\\\server\\share\\x"), "\\\\server\\share\\");
  EXPECT_EQ(RootOf("x\\y"), "");
  EXPECT_TRUE(IsWithin("C:\\x\\y", "C:\\"));
  EXPECT_TRUE(IsWithin("C:\\x\\y", "C:\\x"));
  // The match has to end at a separator: xy begins with x but is its sibling.
  EXPECT_FALSE(IsWithin("C:\\xy", "C:\\x"));
  EXPECT_EQ(ChildPath("C:\\", "x"), "C:\\x");
  EXPECT_EQ(ChildPath("C:\\x", "y"), "C:\\x\\y");
  EXPECT_EQ(ChildPath("C:", "x"), "C:x");  // on the drive's current directory, as "C:x" is
  EXPECT_EQ(ChildPath("C:\\x/", "y"), "C:\\x/y");
#else
  EXPECT_EQ(RootOf("/x/y"), "/");
  EXPECT_EQ(RootOf("x/y"), "");
  EXPECT_TRUE(IsWithin("/media/usb/a", "/media/usb"));
  EXPECT_TRUE(IsWithin("/media/usb", "/media/usb"));
  // "/" already ends in a separator, so a check that appended another would look for "//" and
  // miss.
  EXPECT_TRUE(IsWithin("/media", "/"));
  EXPECT_FALSE(IsWithin("/media/usb2", "/media/usb"));
  EXPECT_FALSE(IsWithin("/media", "/media/usb"));
  EXPECT_EQ(ChildPath("/", "x"), "/x");
  EXPECT_EQ(ChildPath("/x", "y"), "/x/y");
#endif
  // An empty parent adds no separator, as "/y" would turn a relative name into an absolute one.
  EXPECT_EQ(ChildPath("", "y"), "y");
}

TEST(Subdirectories, OnlyDirectoriesAndTheReasonWhenUnreadable) {
  const TempDir dir;
  for (const char* name : {"b", "a", ".hidden"})
    ASSERT_TRUE(CreateDir(dir / name));
  WriteFile(dir / "file", TextBytes("x"));
  // Kept in sorted order, because the names read are sorted before the comparison; the order they
  // are read in is not tested.
  std::vector<std::string> expected{".hidden", "a", "b"};
#ifndef _WIN32
  // A link is taken for what it points to.
  ASSERT_EQ(symlink("a", (dir / "link").c_str()), 0);
  // This link and the next stay out of expected: one leads to a regular file, the other to
  // nothing.
  ASSERT_EQ(symlink("file", (dir / "filelink").c_str()), 0);
  ASSERT_EQ(symlink("gone", (dir / "dangling").c_str()), 0);
  expected.push_back("link");
#endif
  TSubdirectories read = ReadSubdirectories(CleanDirectory(dir.Path()));
  EXPECT_TRUE(read.Error.Ok());
  std::sort(read.Names.begin(), read.Names.end());
  EXPECT_EQ(read.Names, expected);
  EXPECT_TRUE(CanReadDirectory(dir / "a"));

  // A failed read must give an error along with its empty list, or it would look like a directory
  // without subdirectories.
  const TSubdirectories missing = ReadSubdirectories(dir / "gone");
  EXPECT_FALSE(missing.Error.Ok());
  EXPECT_EQ(IoErrorMessage(missing.Error), "File not found");
  EXPECT_TRUE(missing.Names.empty());
  EXPECT_FALSE(CanReadDirectory(dir / "gone"));
}

TEST(Volumes, EachNamedByItsRoot) {
  const std::vector<TVolume> volumes = SystemVolumes();
#ifdef _WIN32
  ASSERT_FALSE(volumes.empty());  // Wine has its drives C: and Z:
  for (const TVolume& volume : volumes)
    EXPECT_EQ(RootOf(volume.Root), volume.Root);
#else
  // An empty list passes here, unlike on Windows. A listed Root must already be in the form
  // CleanDirectory returns.
  for (const TVolume& volume : volumes) {
    EXPECT_EQ(CleanDirectory(volume.Root), volume.Root);
    EXPECT_TRUE(volume.Label.empty());
  }
#endif
}

}  // namespace
}  // namespace fendro::test
