// The Windows side of the volume queries. Paths are taken in the ANSI code page.
#include <windows.h>

#include <vector>

#include "FileSystem.h"

namespace fendro {
namespace {

std::wstring Wide(const std::string& text) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (length <= 0)
    return {};
  std::vector<wchar_t> wide(static_cast<std::size_t>(length));
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
  return wide.data();
}

}  // namespace

TFileSizeLimit FileSizeLimitOfName(const std::string& fileSystemName) {
  // "FAT" is FAT12 or FAT16: the same 32-bit size field as FAT32.
  if (fileSystemName == "FAT32" || fileSystemName == "FAT")
    return {kFatMaxFileBytes, "FAT32: files below 4 GiB", "FAT32"};
  return {};
}

TVolumeInfo QueryVolume(const std::string& directory) {
  const std::wstring path = Wide(directory.empty() ? "." : directory);
  TVolumeInfo info;
  ULARGE_INTEGER available{};
  if (path.empty() || !GetDiskFreeSpaceExW(path.c_str(), &available, nullptr, nullptr))
    return info;
  info.Known = true;
  info.FreeBytes = static_cast<std::int64_t>(available.QuadPart);
  wchar_t root[MAX_PATH + 1] = {};
  wchar_t name[MAX_PATH + 1] = {};
  if (GetVolumePathNameW(path.c_str(), root, MAX_PATH + 1) &&
      GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH + 1)) {
    std::string ascii;
    for (const wchar_t* c = name; *c != 0; ++c)
      ascii += static_cast<char>(*c < 128 ? *c : '?');
    info.Limit = FileSizeLimitOfName(ascii);
  }
  return info;
}

}  // namespace fendro
