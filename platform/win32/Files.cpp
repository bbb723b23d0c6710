// The file layer on Win32: wide paths, handles, and the same buffered block I/O as on POSIX.
// There is no kernel file-to-file copy here: a copied block goes through the buffers.
#include "WinApi.h"

#include <algorithm>
#include <cstring>

#include "Exceptions.h"
#include "FileHandles.h"
#include "Files.h"
#include "FilesShared.h"
#include "Path.h"
#include "WinText.h"

namespace fendro {

// The helpers of this side of the file layer, and on Windows its wide paths.
using namespace win32;

// Whether the file of info is the one `reading` has open. A stream with no identity (a
// pipe, a console) is no file on disk.
bool IsBeingRead(const TUntypedFile* reading, const BY_HANDLE_FILE_INFORMATION& info) {
  if (reading == nullptr || reading->handle_ == nullptr)
    return false;
  if (reading->stream_)
    return reading->opened_.Id != TFileId{} && reading->opened_.Id == IdOf(info);
  return reading->Id() == IdOf(info);
}

void CheckOutputPath(const std::string& path, const TUntypedFile* reading) {
  const HANDLE h = OpenEntry(path);
  if (h == INVALID_HANDLE_VALUE)
    return;  // nothing there, or nothing we may look at: the create will tell
  BY_HANDLE_FILE_INFORMATION info{};
  const bool regular = IsRegular(h, info);
  const bool link = !regular && ::GetFileType(h) == FILE_TYPE_DISK &&
                    (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                    IsLink(info.dwFileAttributes);
  ::CloseHandle(h);
  if (link)
    return;
  if (!regular)
    RaiseRefusal(TErrorKind::NotRegularFile, path);
  if (IsBeingRead(reading, info))
    RaiseRefusal(TErrorKind::FileBeingRead, path);
}

TUntypedFile::TUntypedFile() = default;

TUntypedFile::~TUntypedFile() {
  ReleaseQuietly();
}

void TUntypedFile::ReleaseQuietly() {
  if (handle_ == nullptr)
    return;
  if (writing_) {
    try {
      Flush();
    } catch (const Exception&) {
      // Released on an error path; the error that got us here is the one reported.
    }
  }
  ::CloseHandle(AsHandle(handle_));
  handle_ = nullptr;
}

void TUntypedFile::OpenRead(const std::string& path) {
  ReleaseQuietly();
  const HANDLE h = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    RaiseLastError(path);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!IsRegular(h, info)) {
    ::CloseHandle(h);
    RaiseRefusal(TErrorKind::NotRegularFile, path);
  }
  handle_ = h;
  path_ = path;
  opened_ = {IdOf(info), static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) |
                                                   info.nFileSizeLow)};
  stream_ = false;
  StartReading();
}

void TUntypedFile::OpenRead(const TDirectoryHandle& directory, const std::string& name) {
  OpenRead(directory.Path() + name);
}

namespace {
HANDLE OpenForWriting(const std::string& path, DWORD disposition) {
  // The reparse point itself, should one be there: written through, it would change its target.
  return ::CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                       nullptr, disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                       nullptr);
}
}  // namespace

void TUntypedFile::Create(const std::string& path, const TUntypedFile* reading) {
  ReleaseQuietly();
  // Not truncated yet: what is there may turn out to be a file that must not be touched.
  HANDLE h = OpenForWriting(path, OPEN_ALWAYS);
  if (h == INVALID_HANDLE_VALUE)
    RaiseLastError(path);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!IsRegular(h, info) && ::GetFileType(h) == FILE_TYPE_DISK && IsLink(info.dwFileAttributes)) {
    // A link in the way is replaced; its target is never touched.
    ::CloseHandle(h);
    if (!::DeleteFileW(WidePath(path).c_str()))
      RaiseLastError(path);
    h = OpenForWriting(path, CREATE_NEW);
    if (h == INVALID_HANDLE_VALUE)
      RaiseLastError(path);
  }
  try {
    if (!IsRegular(h, info))
      RaiseRefusal(TErrorKind::NotRegularFile, path);
    if (IsBeingRead(reading, info))
      RaiseRefusal(TErrorKind::FileBeingRead, path);
    if ((info.nFileSizeHigh != 0 || info.nFileSizeLow != 0) && !::SetEndOfFile(h))
      RaiseLastError(path);
  } catch (const EInOutError&) {
    ::CloseHandle(h);
    throw;
  }
  StartWritingHandle(h, path);
  opened_ = {IdOf(info), 0};
}

void TUntypedFile::OpenAppend(const std::string& path, std::int64_t at) {
  ReleaseQuietly();
  const HANDLE h = OpenForWriting(path, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE)
    RaiseLastError(path);
  BY_HANDLE_FILE_INFORMATION info{};
  LARGE_INTEGER offset{};
  offset.QuadPart = at;
  if (!IsRegular(h, info)) {
    ::CloseHandle(h);
    RaiseRefusal(TErrorKind::NotRegularFile, path);
  }
  if (!::SetFilePointerEx(h, offset, nullptr, FILE_BEGIN) || !::SetEndOfFile(h)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(h);
    RaiseInOutError(static_cast<int>(error), path);
  }
  StartWritingHandle(h, path);
  opened_ = {IdOf(info), at};
}

void TUntypedFile::CreateTemporary(const std::string& target) {
  ReleaseQuietly();
  TPartialNames names(target, ::GetTickCount64() ^ (std::uint64_t{::GetCurrentProcessId()} << 32) ^
                                  reinterpret_cast<std::uintptr_t>(this));
  for (int attempt = 0;; ++attempt) {
    const std::string path = names.Next();
    const HANDLE h = OpenForWriting(path, CREATE_NEW);
    if (h != INVALID_HANDLE_VALUE) {
      StartWritingHandle(h, path);
      return;
    }
    const DWORD error = ::GetLastError();
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100) {
      path_ = path;  // so that the caller can tell the temporary file's errors
      RaiseInOutError(static_cast<int>(error), path);
    }
  }
}

void TUntypedFile::StartWritingHandle(void* handle, const std::string& path) {
  handle_ = handle;
  path_ = path;
  writing_ = true;
  stream_ = false;
  diskFull_ = false;
  if (!buffer_)
    buffer_ = std::make_unique<unsigned char[]>(kChunkSize);
  begin_ = end_ = 0;
}

TFileId TUntypedFile::Id() const {
  BY_HANDLE_FILE_INFORMATION info{};
  if (handle_ == nullptr || !::GetFileInformationByHandle(AsHandle(handle_), &info))
    RaiseLastError(path_);
  return IdOf(info);
}

std::int64_t TUntypedFile::Size() {
  if (handle_ == nullptr)
    RaiseInOutError(ERROR_INVALID_HANDLE, path_);
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(AsHandle(handle_), &size))
    RaiseLastError(path_);
  // Bytes not yet written out belong to the file as its user sees it.
  return static_cast<std::int64_t>(size.QuadPart) +
         (writing_ ? static_cast<std::int64_t>(end_) : 0);
}

void TUntypedFile::Refill() {
  DWORD n = 0;
  if (!::ReadFile(AsHandle(handle_), buffer_.get(), static_cast<DWORD>(kChunkSize), &n, nullptr))
    RaiseLastError(path_);
  begin_ = 0;
  end_ = n;
}

int TUntypedFile::BlockRead(void* buffer, int count) {
  if (handle_ == nullptr || writing_)
    RaiseInOutError(ERROR_INVALID_HANDLE, path_);
  return ReadBuffered(buffer, count);
}

namespace {
// Writes what it can; stops quietly at a full disk (diskFull set), raises on anything else.
std::size_t WriteOut(HANDLE h, const unsigned char* data, std::size_t size, bool& diskFull,
                     const std::string& path) {
  std::size_t written = 0;
  while (written < size && !diskFull) {
    DWORD n = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size - written, 1u << 30));
    if (::WriteFile(h, data + written, chunk, &n, nullptr) && n > 0) {
      written += n;
    } else if (n == 0 && (::GetLastError() == ERROR_SUCCESS ||
                          IsDiskFullError(static_cast<int>(::GetLastError())))) {
      diskFull = true;
    } else {
      RaiseLastError(path);
    }
  }
  return written;
}
}  // namespace

void TUntypedFile::Flush() {
  const std::size_t pending = end_;
  end_ = 0;
  WriteOut(AsHandle(handle_), buffer_.get(), pending, diskFull_, path_);
}

int TUntypedFile::BlockWrite(const void* buffer, int count) {
  if (handle_ == nullptr || !writing_)
    RaiseInOutError(ERROR_INVALID_HANDLE, path_);
  if (count <= 0 || diskFull_)
    return 0;
  const auto size = static_cast<std::size_t>(count);
  if (end_ + size > kChunkSize) {
    Flush();
    // Bytes accepted earlier did not all reach the disk: report this block as not written.
    if (diskFull_)
      return 0;
  }
  if (size > kChunkSize) {
    return static_cast<int>(WriteOut(AsHandle(handle_), static_cast<const unsigned char*>(buffer),
                                     size, diskFull_, path_));
  }
  std::memcpy(buffer_.get() + end_, buffer, size);
  end_ += size;
  return count;
}

int TUntypedFile::BlockCopy(TUntypedFile& source, int count, std::int64_t, int& written) {
  if (handle_ == nullptr || !writing_ || source.handle_ == nullptr || source.writing_)
    RaiseInOutError(ERROR_INVALID_HANDLE, path_);
  written = 0;
  if (count <= 0)
    return 0;
  return CopyThroughBuffer(source, count, written);
}

void TUntypedFile::CloseFile(bool sync) {
  if (handle_ == nullptr)
    RaiseInOutError(ERROR_INVALID_HANDLE, path_);
  int error = 0;
  if (writing_) {
    const bool fullBefore = diskFull_;
    const bool pending = end_ > 0;
    try {
      Flush();
    } catch (const EInOutError& e) {
      error = e.ErrorCode;
    }
    // Bytes already reported as written were lost: never let that pass as success.
    if (error == 0 && pending && diskFull_ && !fullBefore)
      error = ERROR_DISK_FULL;
    if (error == 0 && sync && !::FlushFileBuffers(AsHandle(handle_)))
      error = static_cast<int>(::GetLastError());
  }
  const HANDLE h = AsHandle(handle_);
  handle_ = nullptr;
  if (!::CloseHandle(h) && error == 0)
    error = static_cast<int>(::GetLastError());
  if (error != 0)
    RaiseInOutError(error, path_);
}

}  // namespace fendro
