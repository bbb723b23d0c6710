// The Win32 file layer's entries by name: what stands at a path, a directory's entries, the
// renames, the lock file of a set. The open files themselves are in Files.cpp.
#include "WinApi.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Exceptions.h"
#include "FileHandles.h"
#include "Files.h"
#include "FilesShared.h"
#include "Path.h"
#include "WinText.h"

namespace fendro {

// The helpers of this side of the file layer, and on Windows its wide paths.
using namespace win32;

namespace {

// Opened for nothing but its attributes. Devices (CON, NUL, COM1, pipes) open as well,
// which is why the kind of file is asked of the handle and not of the name.
bool IsRegularFile(const std::string& path) {
  const HANDLE h = ::CreateFileW(WidePath(path).c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool regular = ::GetFileType(h) == FILE_TYPE_DISK &&
                       ::GetFileInformationByHandle(h, &info) &&
                       (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  ::CloseHandle(h);
  return regular;
}

// The information of the regular file at path, a reparse point not followed.
bool RegularEntryInfo(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  if (path.empty())
    return false;
  const HANDLE h = OpenEntry(path);
  if (h == INVALID_HANDLE_VALUE)
    return false;
  const bool regular = IsRegular(h, info);
  ::CloseHandle(h);
  return regular;
}

}  // namespace

bool FileExists(const std::string& path) {
  return !path.empty() && IsRegularFile(path);
}

bool DirectoryExists(const std::string& path) {
  if (path.empty())
    return false;
  const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool DeleteFile(const std::string& path) {
  if (::DeleteFileW(WidePath(path).c_str()))
    return true;
  RecordLastError();
  return false;
}

std::optional<std::int64_t> EntrySize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (path.empty() || !::GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data))
    return std::nullopt;
  return static_cast<std::int64_t>((std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
}

bool CreateDir(const std::string& path) {
  if (::CreateDirectoryW(WidePath(path).c_str(), nullptr))
    return true;
  RecordLastError();
  return false;
}

TEntryKind EntryKindOf(const std::string& path) {
  if (path.empty())
    return TEntryKind::None;
  const HANDLE h = OpenEntry(path);
  if (h == INVALID_HANDLE_VALUE)
    return TEntryKind::None;
  BY_HANDLE_FILE_INFORMATION info{};
  TEntryKind kind = TEntryKind::Other;
  if (IsRegular(h, info))
    kind = TEntryKind::File;
  else if (::GetFileType(h) == FILE_TYPE_DISK && IsLink(info.dwFileAttributes))
    kind = TEntryKind::Link;
  ::CloseHandle(h);
  return kind;
}

std::optional<TFileId> FileIdOf(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!RegularEntryInfo(path, info))
    return std::nullopt;
  return IdOf(info);
}

std::optional<TFileVersion> FileVersionOf(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!RegularEntryInfo(path, info))
    return std::nullopt;
  const auto written = (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                       info.ftLastWriteTime.dwLowDateTime;
  return TFileVersion{
      IdOf(info),
      static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow),
      static_cast<std::int64_t>(written)};
}

std::vector<TDirectoryEntry> DirectoryEntries(const std::string& directory) {
  std::vector<TDirectoryEntry> entries;
  ForEachEntry(directory, false, [&](const WIN32_FIND_DATAW& entry) {
    const DWORD attributes = entry.dwFileAttributes;
    TEntryKind kind = TEntryKind::File;
    if (IsLink(attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      kind = TEntryKind::Link;
    else if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
      kind = TEntryKind::Other;
    entries.push_back({win32::WideToUtf8(entry.cFileName), kind});
    return true;
  });
  return entries;
}

// Files are opened by path here: the handle only names the directory.
TDirectoryHandle::TDirectoryHandle(std::string directory) : path_(std::move(directory)) {}

TDirectoryHandle::~TDirectoryHandle() = default;

std::vector<std::optional<TFileInfo>> RegularFileInfos(const std::string& directory,
                                                       const std::vector<std::string>& names) {
  std::vector<std::optional<TFileInfo>> infos;
  infos.reserve(names.size());
  for (const std::string& name : names)
    infos.push_back(RegularFileInfo(ChildPath(directory, name)));
  return infos;
}

std::optional<TFileInfo> RegularFileInfo(const std::string& path) {
  if (path.empty())
    return std::nullopt;
  const HANDLE h = ::CreateFileW(WidePath(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool regular = ::GetFileType(h) == FILE_TYPE_DISK &&
                       ::GetFileInformationByHandle(h, &info) &&
                       (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  ::CloseHandle(h);
  if (!regular)
    return std::nullopt;
  return TFileInfo{IdOf(info), static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) |
                                                         info.nFileSizeLow)};
}

bool NameFits(std::string_view fileName) {
  // A component holds at most 255 UTF-16 units.
  return win32::Utf8ToWide(fileName).size() <= 255;
}

TLockFile::~TLockFile() {
  Release();
}

TLockFile::TState TLockFile::Acquire(const std::string& target) {
  Release();
  const std::string path = LockFileName(target);
  // A holder deletes the file as it lets go: a lock taken on a file deleted meanwhile guards
  // nothing, so the file locked must still be the one of that name.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const HANDLE h =
        ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
      return TState::Unavailable;
    OVERLAPPED whole{};
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
      const DWORD error = ::GetLastError();
      ::CloseHandle(h);
      return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? TState::Busy
                                                                        : TState::Unavailable;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (IsRegular(h, info) && FileIdOf(path) == IdOf(info)) {
      handle_ = h;
      path_ = path;
      return TState::Locked;
    }
    ::CloseHandle(h);
  }
  return TState::Unavailable;
}

void TLockFile::Release() {
  if (handle_ == nullptr)
    return;
  BY_HANDLE_FILE_INFORMATION info{};
  // Deleted while still held, so that no one locks it in between; not when the name is
  // known to be another's file now (ours was deleted, and a new run made its own).
  const std::optional<TFileId> named = FileIdOf(path_);
  const bool another =
      ::GetFileInformationByHandle(AsHandle(handle_), &info) && named && *named != IdOf(info);
  if (!another)
    ::DeleteFileW(WidePath(path_).c_str());
  ::CloseHandle(AsHandle(handle_));
  handle_ = nullptr;
  path_.clear();
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), 0))
    return true;
  RecordLastError();
  return false;
}

bool RenameReplacing(const std::string& from, const std::string& to) {
  if (::MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING))
    return true;
  RecordLastError();
  return false;
}

std::string ProgramFileName() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0)
      return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      return win32::WideToUtf8(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace fendro
