// A directory's many entries looked at in one go: each name's size and identity in its place
// however many there are, and files opened within a held directory as by their whole path.
#include <string>
#include <vector>

#include "Exceptions.h"
#include "Files.h"
#include "PositionalFile.h"
#include "test_support.h"

namespace fendro::test {
namespace {

class FileEntries : public EngineTest {};

// Enough names to be looked up by several threads at once: each result must land on its own
// name, whatever kind of entry, or none, stands there.
TEST_F(FileEntries, ManyNamesEachInItsPlace) {
#ifdef _WIN32
  constexpr std::size_t kNames = 300;  // one lookup at a time here, and slow ones
#else
  constexpr std::size_t kNames = 3 * 4096 + 5;
#endif
  std::vector<std::string> names;
  for (std::size_t i = 0; i < kNames; ++i) {
    names.push_back(std::to_string(i) + ".n");
    if (i % 5 == 0)
      continue;  // missing
    if (i % 7 == 0)
      ASSERT_TRUE(CreateDir(dir / names.back()));
    else
      WriteFile(dir / names.back(), Bytes(i % 11, 'x'));
  }
  const std::vector<std::optional<TFileInfo>> infos = RegularFileInfos(dir.Path(), names);
  ASSERT_EQ(infos.size(), kNames);
  for (std::size_t i = 0; i < kNames; ++i) {
    const std::optional<TFileInfo> alone = RegularFileInfo(dir / names[i]);
    ASSERT_EQ(infos[i].has_value(), i % 5 != 0 && i % 7 != 0) << names[i];
    ASSERT_EQ(alone.has_value(), infos[i].has_value()) << names[i];
    if (!alone)
      continue;
    EXPECT_EQ(infos[i]->Size, static_cast<std::int64_t>(i % 11)) << names[i];
    EXPECT_EQ(infos[i]->Id, alone->Id) << names[i];
  }
}

struct NameCase {
  std::string directory;  // '/' stands for the system's delimiter
  std::string path;
  std::string name;  // empty: not an entry of the directory
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.directory << " | " << c.path;
}

class DirectoryEntryNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(DirectoryEntryNames, OnlyDirectEntriesHaveOne) {
  const NameCase& c = GetParam();
  const TempDir temp;  // a directory that exists, so that the handle holds one
  const std::string& root = temp.Path();
  const TDirectoryHandle handle(c.directory.empty() ? "" : Native(root + c.directory));
  EXPECT_EQ(handle.NameOf(c.directory.empty() ? c.path : Native(root + c.path)), c.name);
}

INSTANTIATE_TEST_SUITE_P(Cases, DirectoryEntryNames,
                         ::testing::Values(NameCase{"d/", "d/x.001", "x.001"},
                                           NameCase{"d/", "d/sub/x.001", ""},
                                           NameCase{"d/", "d/", ""}, NameCase{"d/", "dx.001", ""},
                                           NameCase{"d/", "e/x.001", ""},
                                           NameCase{"", "x.001", "x.001"},
                                           NameCase{"", "d/x.001", ""}),
                         [](const auto& i) { return CaseName(i.index, i.param.path); });

// What an open within the directory finds and says is what an open of the whole path does,
// looked at first or not: the file, or the same failure naming the same path.
std::string OpenedText(std::int64_t size) {
  return std::to_string(size) + " bytes opened";
}

std::string OpenedByPath(const std::string& path) {
  try {
    TUntypedFile file;
    file.OpenRead(path);
    return OpenedText(file.Opened().Size);
  } catch (const Exception& e) {
    return e.Message();
  }
}

std::string OpenedWithin(const TDirectoryHandle& directory, const std::string& name) {
  try {
    TUntypedFile file;
    file.OpenRead(directory, name);
    return OpenedText(file.Opened().Size);
  } catch (const Exception& e) {
    return e.Message();
  }
}

std::string PositionalByPath(const std::string& path) {
  TPositionalFile file;
  return file.Open(path) == 0 ? OpenedText(file.Info().Size) : file.ErrorText();
}

std::string PositionalWithin(const TDirectoryHandle& directory, const std::string& name) {
  TPositionalFile file;
  return file.Open(directory, name) == 0 ? OpenedText(file.Info().Size) : file.ErrorText();
}

std::string RegularWithin(const TDirectoryHandle& directory, const std::string& name) {
  TPositionalFile file;
  return file.OpenRegular(directory, name) == 0 ? OpenedText(file.Info().Size) : file.ErrorText();
}

std::string RegularByPath(const std::string& path) {
  TPositionalFile file;
  return file.OpenRegular(path) == 0 ? OpenedText(file.Info().Size) : file.ErrorText();
}

TEST_F(FileEntries, OpenWithinADirectoryAsByItsPath) {
  ASSERT_TRUE(CreateDir(dir / "set"));
  WriteFile(dir / "set/x.001", Bytes(5, 'x'));
  ASSERT_TRUE(CreateDir(dir / "set/x.002"));
  const std::string held = dir / "set/";
  const std::string gone = dir / "gone/";  // no directory: opens by path
  for (const std::string& where : {held, gone}) {
    const TDirectoryHandle directory(where);
    for (const std::string name : {"x.001", "x.002", "x.003"}) {
      SCOPED_TRACE(where + name);
      const std::string byPath = OpenedByPath(where + name);
      EXPECT_EQ(OpenedWithin(directory, name), byPath);
      EXPECT_EQ(PositionalWithin(directory, name), PositionalByPath(where + name));
      EXPECT_EQ(RegularWithin(directory, name), PositionalByPath(where + name));
      EXPECT_EQ(RegularByPath(where + name), PositionalByPath(where + name));
      if (where == held && name == "x.001")
        EXPECT_EQ(byPath, OpenedText(5));
      else
        EXPECT_NE(byPath.find(where + name), std::string::npos) << "names the whole path";
    }
  }
}

}  // namespace
}  // namespace fendro::test
