// The Windows side of the volume queries.
#include "FileSystem.h"

#include "WinApi.h"
#include "WinText.h"

namespace fendro {

TFileSizeLimit FileSizeLimitOfName(const std::string& fileSystemName) {
  // "FAT" is FAT12 or FAT16: the same 32-bit size field as FAT32.
  if (fileSystemName == "FAT32" || fileSystemName == "FAT")
    return {kFatMaxFileBytes, "FAT32: files below 4 GiB", "FAT32"};
  return {};
}

TVolumeInfo QueryVolume(const std::string& directory) {
  const std::wstring path = win32::WidePath(directory.empty() ? "." : directory);
  TVolumeInfo info;
  ULARGE_INTEGER available{};
  if (path.empty() || !GetDiskFreeSpaceExW(path.c_str(), &available, nullptr, nullptr))
    return info;
  info.Known = true;
  info.FreeBytes = static_cast<std::int64_t>(available.QuadPart);
  wchar_t root[MAX_PATH + 1] = {};
  wchar_t name[MAX_PATH + 1] = {};
  if (GetVolumePathNameW(path.c_str(), root, MAX_PATH + 1) &&
      GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH + 1))
    info.Limit = FileSizeLimitOfName(win32::WideToUtf8(name));
  return info;
}

}  // namespace fendro
