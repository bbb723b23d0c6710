// The POSIX (Linux) side of the volume queries.
#include "FileSystem.h"

#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

namespace fendro {

TFileSizeLimit FileSizeLimitOfType(std::int64_t fileSystemType) {
  // msdos and vfat share one magic number, FAT12 and FAT16 included; their file size field
  // is the same 32 bits, so one limit holds for all of them.
  if (fileSystemType == MSDOS_SUPER_MAGIC)
    return {kFatMaxFileBytes, "FAT32: files below 4 GiB", "FAT32"};
  return {};
}

TVolumeInfo QueryVolume(const std::string& directory) {
  const char* path = directory.empty() ? "." : directory.c_str();
  TVolumeInfo info;
  struct statvfs space {};
  if (statvfs(path, &space) != 0)
    return info;
  info.Known = true;
  info.FreeBytes =
      static_cast<std::int64_t>(space.f_bavail) * static_cast<std::int64_t>(space.f_frsize);
  struct statfs kind {};
  if (statfs(path, &kind) == 0)
    info.Limit = FileSizeLimitOfType(static_cast<std::int64_t>(kind.f_type));
  return info;
}

}  // namespace fendro
