// Free space and the file size limit of a real volume. Mounting needs root; without it, or
// without the kernel's file system, the mounted cases are skipped with the reason.
#include <linux/magic.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "FileSystem.h"
#include "MPartSize.h"
#include "test_support.h"

namespace fendro::test {
namespace {

// The tests check the volume queries and split warnings twice: on bare type numbers and paths, and
// on small file systems mounted for the purpose. A mounted case asks Mounted for a mount, skips
// with the returned reason if there is none, then feeds what QueryVolume reports into
// PlanWarnings. The Mounted object must be declared after its TempDir, so that it unmounts before
// the directory object is destroyed.
constexpr std::int64_t MiB = 1024 * 1024;

// A file system mounted on a directory of its own for the length of a test.
class Mounted {
 public:
  explicit Mounted(const TempDir& dir) : point_(dir / "mnt") {}
  ~Mounted() {
    if (mounted_)
      umount(point_.c_str());
  }
  Mounted(const Mounted&) = delete;
  Mounted& operator=(const Mounted&) = delete;

  // Empty on success, else why not.
  std::string Mount(const std::string& source, const char* type, const char* options) {
    // Checked before mkdir, so a run without root leaves no directory behind.
    if (geteuid() != 0)
      return "mounting needs root";
    if (mkdir(point_.c_str(), 0700) != 0)
      return std::string("mkdir: ") + std::strerror(errno);
    if (mount(source.c_str(), point_.c_str(), type, 0, options) != 0)
      return std::string("mount ") + type + ": " + std::strerror(errno);
    // Set only once mount has succeeded, so the destructor never unmounts a point that was not
    // mounted here.
    mounted_ = true;
    return {};
  }
  const std::string& Point() const { return point_; }

 private:
  std::string point_;
  bool mounted_ = false;
};

TEST(FileSystem, LimitsByType) {
  const TFileSizeLimit fat = FileSizeLimitOfType(MSDOS_SUPER_MAGIC);
  // 2^32 - 1, the largest size that a 32-bit length field can hold.
  EXPECT_EQ(fat.MaxFileBytes, 4294967295LL);
  EXPECT_EQ(fat.Name, "FAT32: files below 4 GiB");
  EXPECT_EQ(fat.FileSystem, "FAT32");
  // exFAT, NTFS (ntfs3 and the FUSE driver), ext4, tmpfs, btrfs: nothing a split could reach.
  for (const std::int64_t type : std::initializer_list<std::int64_t>{
           0x2011BAB0, 0x5346544E, 0x65735546, EXT4_SUPER_MAGIC, TMPFS_MAGIC, BTRFS_SUPER_MAGIC}) {
    const TFileSizeLimit none = FileSizeLimitOfType(type);
    EXPECT_EQ(none.MaxFileBytes, -1) << std::hex << type;
    EXPECT_TRUE(none.Name.empty());
  }
}

TEST(FileSystem, MissingDirectoryIsUnknown) {
  TempDir dir;
  const TVolumeInfo info = QueryVolume(dir / "absent/");
  EXPECT_FALSE(info.Known);
  // -1 stands for unknown, unlike 0 for a full volume, so even a 100 MiB plan draws no warning.
  EXPECT_EQ(info.FreeBytes, -1);
  EXPECT_TRUE(PlanWarnings(PlanSplit(100 * MiB, 1400), dir / "absent/", info).empty());
}

TEST(FileSystem, CurrentDirectoryWhenEmpty) {
  const TVolumeInfo info = QueryVolume("");
  EXPECT_TRUE(info.Known);
  EXPECT_GE(info.FreeBytes, 0);
}

TEST(FileSystem, FreeSpaceOfSmallTmpfs) {
  TempDir dir;
  Mounted tmpfs(dir);
  if (const std::string why = tmpfs.Mount("tmpfs", "tmpfs", "size=1m"); !why.empty())
    GTEST_SKIP() << "no tmpfs of our own: " << why;
  const std::string point = tmpfs.Point() + "/";
  TVolumeInfo info = QueryVolume(point);
  ASSERT_TRUE(info.Known);
  EXPECT_EQ(info.FreeBytes, 1 * MiB);
  EXPECT_EQ(info.Limit.MaxFileBytes, -1);

  // 256 KiB of the 1024 KiB are used, which leaves exactly 768 KiB.
  WriteFile(point + "quarter", RandomBytes(256 * 1024, 1));
  info = QueryVolume(point);
  EXPECT_EQ(info.FreeBytes, 768 * 1024);
  EXPECT_EQ(PlanWarnings(PlanSplit(1 * MiB, 1400), point, info),
            std::vector<std::string>{"Only 768 KiB free in " + point + "; the set needs 1.00 MiB"});
  // A set exactly as large as the free space still fits: the warning starts above it.
  EXPECT_TRUE(PlanWarnings(PlanSplit(768 * 1024, 1400), point, info).empty());
}

TEST(FileSystem, FatLimitOnVfat) {
  TempDir dir;
  const std::string image = dir / "fat.img";
  // 8192 blocks of 1 KiB make an 8 MiB image; the file system's own tables take some of it, hence
  // the range for the free space below.
  const std::string make = "mkfs.vfat -C '" + image + "' 8192 >/dev/null 2>&1";
  if (geteuid() != 0)
    GTEST_SKIP() << "a loop-mounted vfat image needs root";
  if (std::system(make.c_str()) != 0)
    GTEST_SKIP() << "mkfs.vfat (dosfstools) failed or is missing";
  const std::string attach = "losetup -f --show '" + image + "' 2>/dev/null";
  std::string device;
  if (FILE* out = popen(attach.c_str(), "r")) {
    char line[256] = {};
    if (fgets(line, sizeof line, out) != nullptr)
      device = line;
    pclose(out);
  }
  // losetup ends the device name with a newline, which would spoil both the mount and the detach
  // command.
  while (!device.empty() && (device.back() == '\n' || device.back() == ' '))
    device.pop_back();
  if (device.empty())
    GTEST_SKIP() << "no loop device for the vfat image";
  // Kept outside the block, whose end unmounts the volume: the loop device must be free of it
  // before losetup -d, and a failed mount is reported as a skip only after detaching.
  std::string why;
  {
    Mounted fat(dir);
    why = fat.Mount(device, "vfat", "");
    if (why.empty()) {
      const std::string point = fat.Point() + "/";
      const TVolumeInfo info = QueryVolume(point);
      ASSERT_TRUE(info.Known);
      EXPECT_EQ(info.Limit.MaxFileBytes, kFatMaxFileBytes);
      EXPECT_EQ(info.Limit.Name, "FAT32: files below 4 GiB");
      EXPECT_GT(info.FreeBytes, 7 * MiB);
      EXPECT_LE(info.FreeBytes, 8 * MiB);
      // 4194304 KB is 4294967296 bytes, one above the limit, so 4194303 KB is the largest part
      // size that fits. The 5 GiB set also exceeds the 8 MiB volume, hence two warnings.
      const std::vector<std::string> warnings =
          PlanWarnings(PlanSplit(5LL * 1024 * MiB, 4194304), point, info);
      ASSERT_EQ(warnings.size(), 2u);
      EXPECT_EQ(warnings[0], "Parts of 4194304 KB are too large for " + point +
                                 " (FAT32: files below 4 GiB); use at most 4194303 KB");
    }
  }
  [[maybe_unused]] const int detached =
      std::system(("losetup -d '" + device + "' 2>/dev/null").c_str());
  if (!why.empty())
    GTEST_SKIP() << "vfat not mountable here: " << why;
}

}  // namespace
}  // namespace fendro::test
