// The Windows side of the directories the dialogs browse.
#include "Directories.h"

#include <string_view>

#include "Errors.h"
#include "FileHandles.h"
#include "Path.h"
#include "WinApi.h"
#include "WinText.h"

namespace fendro {

namespace {

// A drive without a medium must not make the system ask for one in a box of its own.
class TQuietDriveErrors {
 public:
  TQuietDriveErrors() { ::SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous_); }
  ~TQuietDriveErrors() { ::SetThreadErrorMode(previous_, nullptr); }
  TQuietDriveErrors(const TQuietDriveErrors&) = delete;
  TQuietDriveErrors& operator=(const TQuietDriveErrors&) = delete;

 private:
  DWORD previous_ = 0;
};

}  // namespace

std::vector<TVolume> SystemVolumes() {
  std::vector<TVolume> volumes;
  const DWORD length = ::GetLogicalDriveStringsW(0, nullptr);
  if (length == 0)
    return volumes;
  std::wstring drives(length, L'\0');
  if (::GetLogicalDriveStringsW(length, drives.data()) == 0)
    return volumes;
  const TQuietDriveErrors quiet;
  // "A:\", "C:\", ..., each ended by a null, the whole by another.
  for (const wchar_t* root = drives.c_str(); *root != L'\0'; root += std::wcslen(root) + 1) {
    wchar_t label[MAX_PATH + 1] = {};
    if (!::GetVolumeInformationW(root, label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0))
      label[0] = L'\0';
    volumes.push_back({win32::WideToUtf8(root), win32::WideToUtf8(label)});
  }
  return volumes;
}

std::string CurrentDirectory() {
  const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
  if (length == 0)
    return {};
  std::wstring buffer(length, L'\0');
  const DWORD written = ::GetCurrentDirectoryW(length, buffer.data());
  if (written == 0 || written >= length)
    return {};
  buffer.resize(written);
  return win32::WideToUtf8(buffer);
}

std::string CleanDirectory(const std::string& path) {
  // The system resolves ".", "..", "/" and a path relative to the working directory or to a
  // drive's; the "\\?\" form would be taken literally, so the plain path goes in.
  const std::string given = path.empty() ? CurrentDirectory() : path;
  const std::wstring full = win32::FullPathName(win32::Utf8ToWide(NativePath(given)));
  if (full.empty())
    return given;
  std::string clean = win32::WideToUtf8(full);
  const std::string root = RootOf(clean);
  while (clean.size() > root.size() && IsPathSeparator(clean.back()))
    clean.pop_back();
  return clean.size() < root.size() ? root : clean;
}

TSubdirectories ReadSubdirectories(const std::string& directory) {
  TSubdirectories result;
  const bool listed = win32::ForEachEntry(directory, true, [&](const WIN32_FIND_DATAW& entry) {
    // Junctions and links to directories carry the directory attribute too.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      result.Names.push_back(win32::WideToUtf8(entry.cFileName));
    return true;
  });
  if (!listed)
    result.Error = SystemError(static_cast<int>(::GetLastError()));
  return result;
}

bool CanReadDirectory(const std::string& directory) {
  // The first entry found is enough: it can be listed.
  return win32::ForEachEntry(directory, false, [](const WIN32_FIND_DATAW&) { return false; });
}

}  // namespace fendro
