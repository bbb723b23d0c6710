// What the volume beneath a directory can take: the free space available to this user and
// the largest file its file system holds. The operating-system calls sit in one source file
// per platform.
#pragma once

#include <cstdint>
#include <string>

namespace fendro {

// A file system's limit on the size of one file.
struct TFileSizeLimit {
  std::int64_t MaxFileBytes = -1;  // -1: none that a split could reach
  std::string Name;                // "FAT32: files below 4 GiB"; empty without a limit
  std::string FileSystem;          // "FAT32"; empty when unknown or without a limit
};

struct TVolumeInfo {
  bool Known = false;           // false when the directory could not be queried
  std::int64_t FreeBytes = -1;  // available to this user, -1 when unknown
  TFileSizeLimit Limit;
};

// The largest FAT file: its size field is 32 bits wide.
inline constexpr std::int64_t kFatMaxFileBytes = 4294967295LL;

#ifdef _WIN32
// The limit of a file system by the name GetVolumeInformation reports ("FAT32", "NTFS").
TFileSizeLimit FileSizeLimitOfName(const std::string& fileSystemName);
#else
// The limit of a file system by the type number that statfs reports (f_type).
TFileSizeLimit FileSizeLimitOfType(std::int64_t fileSystemType);
#endif

// The volume holding directory; an empty directory means the current one.
TVolumeInfo QueryVolume(const std::string& directory);

}  // namespace fendro
