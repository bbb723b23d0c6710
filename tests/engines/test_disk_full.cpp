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

TEST_F(DiskFull, SplitNeverEndsInSilentSuccess) {
  TFileSplitter splitter;
  splitter.SetFileName(src);
  splitter.SetOutputDir(small + "/");
  splitter.SetPartSize(1400);
  bool raised = false;
  try {
    splitter.Split();
  } catch (const EInOutError& e) {
    raised = true;
    EXPECT_EQ(e.Message(), "Disk full");
    EXPECT_TRUE(e.ErrorCode == ENOSPC || e.ErrorCode == EDQUOT) << e.ErrorCode;
  }
  const bool reported = messages == std::vector<std::string>{"Error: out of disk space"};
  EXPECT_TRUE(raised || reported) << "a full disk ended in success";
  if (reported) {
    EXPECT_EQ(beeps, std::vector<int>{-1});
  }
  EXPECT_FALSE(raised && reported);

  std::int64_t onDisk = 0;
  for (int k = 1; Exists(PartName(small + "/source.bin", k)); ++k) {
    onDisk +=
        static_cast<std::int64_t>(std::filesystem::file_size(PartName(small + "/source.bin", k)));
  }
  EXPECT_LT(onDisk, static_cast<std::int64_t>(kSourceSize));
  EXPECT_TRUE(ReadFile(src) == source);
}

TEST_F(DiskFull, JoinRecordsError) {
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
  EXPECT_TRUE(joiner.ErrorMessage == "Destination drive full, write protected or not ready" ||
              joiner.ErrorMessage == "Disk full")
      << joiner.ErrorMessage;
  EXPECT_LT(std::filesystem::file_size(small + "/source.bin"), kSourceSize);
}

}  // namespace
}  // namespace fendro::test
