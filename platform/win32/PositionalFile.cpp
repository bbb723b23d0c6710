#include "WinApi.h"

#include <algorithm>

#include "Exceptions.h"
#include "PositionalFile.h"
#include "WinText.h"

namespace fendro {

TPositionalFile::~TPositionalFile() {
  if (handle_ != nullptr)
    ::CloseHandle(static_cast<HANDLE>(handle_));
}

int TPositionalFile::Open(const TDirectoryHandle& directory, std::string_view name) {
  return Open(directory.Path() + std::string(name));
}

// A device under a part's name cannot be opened by mistake here: Open asks the handle what
// it is before a byte is read, and part names are no device names.
int TPositionalFile::OpenRegular(const std::string& path) {
  return Open(path);
}

int TPositionalFile::OpenRegular(const TDirectoryHandle& directory, std::string_view name) {
  return Open(directory, name);
}

int TPositionalFile::Open(const std::string& path) {
  // Shared as a POSIX descriptor would be: the part being hashed may still be written, or
  // renamed or deleted by its owner.
  const HANDLE h = ::CreateFileW(win32::WidePath(path).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return FailWithCode(static_cast<int>(::GetLastError()));
  // A device (CON, a pipe) opens too: the kind is asked of the handle.
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ::CloseHandle(h);
    return Fail(Refusal(TErrorKind::NotRegularFile));
  }
  handle_ = h;
  info_ = {
      {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow},
      static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow)};
  return 0;
}

std::string TPositionalFile::ErrorText() const {
  return IoErrorMessage(error_);
}

std::int64_t TPositionalFile::ReadAt(void* buffer, std::size_t count, std::int64_t offset) {
  // The offset goes with the call, so the handle's own position is never shared state.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count, 1U << 30));
  DWORD got = 0;
  if (::ReadFile(static_cast<HANDLE>(handle_), buffer, want, &got, &at))
    return got;
  const DWORD error = ::GetLastError();
  if (error == ERROR_HANDLE_EOF)
    return 0;
  FailWithCode(static_cast<int>(error));
  return -1;
}

int TPositionalFile::OpenWrite(const std::string& path) {
  const HANDLE h = ::CreateFileW(win32::WidePath(path).c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return FailWithCode(static_cast<int>(::GetLastError()));
  handle_ = h;
  return 0;
}

int TPositionalFile::WriteAt(const void* buffer, std::size_t count, std::int64_t offset) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  while (count > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count, 1U << 30));
    DWORD put = 0;
    if (!::WriteFile(static_cast<HANDLE>(handle_), bytes, want, &put, &at))
      return FailWithCode(static_cast<int>(::GetLastError()));
    if (put == 0)
      return FailWithCode(ERROR_DISK_FULL);
    bytes += put;
    count -= put;
    offset += put;
  }
  return 0;
}

int TPositionalFile::Sync() {
  if (!::FlushFileBuffers(static_cast<HANDLE>(handle_)))
    return FailWithCode(static_cast<int>(::GetLastError()));
  return 0;
}

}  // namespace fendro
