// What the Win32 file layer's two files share: handles, an entry opened for its attributes,
// a file's identity and kind, and the record of a failed call for LastFileError; and the one
// listing of a directory, which the dialogs' directory services use too.
#pragma once

#include "WinApi.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "Exceptions.h"
#include "Files.h"
#include "Path.h"
#include "WinText.h"

namespace fendro::win32 {

inline HANDLE AsHandle(void* handle) {
  return static_cast<HANDLE>(handle);
}

[[noreturn]] inline void RaiseLastError(const std::string& path) {
  RaiseInOutError(static_cast<int>(::GetLastError()), path);
}

inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The entry itself, for its attributes only: a reparse point (symbolic link, junction) is
// opened as such, not followed.
inline HANDLE OpenEntry(const std::string& path) {
  return ::CreateFileW(WidePath(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

inline TFileId IdOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

inline bool IsLink(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A disk file that is neither a directory nor a reparse point.
inline bool IsRegular(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) {
  return ::GetFileType(h) == FILE_TYPE_DISK && ::GetFileInformationByHandle(h, &info) &&
         (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// Records why a call that reports failure by its result alone failed.
inline void RecordLastError() {
  SetLastFileError(SystemError(static_cast<int>(::GetLastError())));
}

// Calls each(entry) for every entry of directory but "." and "..", until it returns false;
// directoriesOnly lets the system leave out other entries (each still tests). False, with
// GetLastError telling why, when the directory cannot be listed; "" is the current one.
template <typename Each>
bool ForEachEntry(const std::string& directory, bool directoriesOnly, Each&& each) {
  const std::wstring pattern =
      WidePath(ChildPath(directory.empty() ? std::string(".") : directory, "*"));
  WIN32_FIND_DATAW entry{};
  const HANDLE search = ::FindFirstFileExW(
      pattern.c_str(), FindExInfoBasic, &entry,
      directoriesOnly ? FindExSearchLimitToDirectories : FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE)
    return false;
  do {
    const std::wstring_view name = entry.cFileName;
    if (name != L"." && name != L".." && !each(entry))
      break;
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  return true;
}

}  // namespace fendro::win32
