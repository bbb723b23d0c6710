// A real full disk: a small tmpfs receives a split and a join that do not fit.
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "Exceptions.h"
#include "MJoin.h"
#include "MSplit.h"
#include "test_support.h"

namespace fendro::test {
namespace {

constexpr std::size_t kSourceSize = 2 * 1024 * 1024 + 333;

class DiskFull : public EngineTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0)
      GTEST_SKIP() << "mounting a small tmpfs needs root";
    std::filesystem::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=512k") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    }
    mounted = true;
    WriteFile(src, source);
  }
  void TearDown() override {
    if (mounted)
      ::umount2(small.c_str(), MNT_DETACH);
  }

  const std::string small = dir / "small";
  const std::string src = dir / "source.bin";
  const Bytes source = RandomBytes(kSourceSize, 1);
  bool mounted = false;
};

TEST_F(DiskFull, SplitReportsOnceWhicheverWriteMeetsIt) {
  // Part sizes that meet the full disk inside a part, at a part's first write and at the
  // close that flushes a part; the kernel copies the larger parts, the smaller are written
  // from the source's buffer.
  for (const std::int32_t partSize : {1400, 100, 128, 512, 12, 1}) {
    SCOPED_TRACE(partSize);
    for (const auto& entry : std::filesystem::directory_iterator(small))
      std::filesystem::remove(entry.path());
    messages.clear();
    beeps.clear();
    TFileSplitter splitter;
    splitter.SetFileName(src);
    splitter.SetOutputDir(small + "/");
    splitter.SetPartSize(partSize);
    splitter.Split();
    ASSERT_EQ(splitter.Outcome.Result, rrDiskFull) << "a full disk ended in success";
    const std::string& path = splitter.Outcome.Path;
    // The parts written are deleted: a set cut short must not join as a whole one.
    EXPECT_TRUE(
        splitter.Outcome.Message.starts_with("Error: out of disk space: " + path + "; the "))
        << splitter.Outcome.Message;
    EXPECT_TRUE(splitter.Outcome.Message.ends_with(" written were deleted") ||
                splitter.Outcome.Message.ends_with("; the 1 part written was deleted"))
        << splitter.Outcome.Message;
    EXPECT_FALSE(splitter.Outcome.Passes);
    EXPECT_EQ(path.rfind(small + "/source.bin.", 0), 0u) << path;
    // The window shows it, once; the engine shows nothing itself.
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(beeps.empty());

    EXPECT_TRUE(std::filesystem::is_empty(small));
    EXPECT_TRUE(ReadFile(src) == source);
  }
}

TEST_F(DiskFull, JoinFailsAndLeavesNothing) {
  TFileSplitter splitter;
  splitter.SetFileName(src);
  splitter.SetPartSize(1000);
  splitter.Split();  // into the source's own directory, which has room

  TJoiner joiner;
  joiner.SetSplitFileName(src + ".001");
  ASSERT_EQ(joiner.PartCount, 3);
  joiner.SetOutputDir(small);
  EXPECT_NO_THROW(joiner.Join());
  EXPECT_TRUE(joiner.HasError);
  const std::string dest = small + "/source.bin";
  EXPECT_TRUE(joiner.ErrorMessage ==
                  "Destination drive full, write protected or not ready: " + dest ||
              joiner.ErrorMessage == "Disk full: " + dest)
      << joiner.ErrorMessage;
  EXPECT_EQ(joiner.Outcome.Result, rrDiskFull);
  EXPECT_EQ(joiner.Outcome.Path, dest);
  // Neither a partial file under the final name nor the temporary file stays.
  EXPECT_TRUE(std::filesystem::is_empty(small));
}

}  // namespace
}  // namespace fendro::test
