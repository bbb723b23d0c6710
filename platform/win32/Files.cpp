// The file layer on Win32: wide paths, handles, and the same buffered block I/O as on POSIX.
// There is no kernel file-to-file copy here: a copied block goes through the buffers.
#include "WinApi.h"

#include <algorithm>
#include <cstring>

#include "Exceptions.h"
#include "Files.h"
#include "WinText.h"

namespace fendro {

using win32::WidePath;

namespace {

HANDLE AsHandle(void* handle) {
  return static_cast<HANDLE>(handle);
}

bool IsDiskFull(DWORD error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

[[noreturn]] void RaiseLastError() {
  RaiseInOutError(static_cast<int>(::GetLastError()));
}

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
  return ::DeleteFileW(WidePath(path).c_str()) != 0;
}

std::optional<std::int64_t> EntrySize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (path.empty() || !::GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data))
    return std::nullopt;
  return static_cast<std::int64_t>((std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
}

bool CreateDir(const std::string& path) {
  return ::CreateDirectoryW(WidePath(path).c_str(), nullptr) != 0;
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
  const HANDLE h = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    RaiseLastError();
  handle_ = h;
  writing_ = false;
  diskFull_ = false;
  if (!buffer_)
    buffer_ = std::make_unique<unsigned char[]>(kChunkSize);
  begin_ = end_ = 0;
}

void TUntypedFile::Rewrite(const std::string& path) {
  ReleaseQuietly();
  const HANDLE h =
      ::CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    RaiseLastError();
  handle_ = h;
  writing_ = true;
  diskFull_ = false;
  if (!buffer_)
    buffer_ = std::make_unique<unsigned char[]>(kChunkSize);
  begin_ = end_ = 0;
}

std::int64_t TUntypedFile::Size() {
  if (handle_ == nullptr)
    RaiseInOutError(ERROR_INVALID_HANDLE);
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(AsHandle(handle_), &size))
    RaiseLastError();
  // Bytes not yet written out belong to the file as its user sees it.
  return static_cast<std::int64_t>(size.QuadPart) +
         (writing_ ? static_cast<std::int64_t>(end_) : 0);
}

void TUntypedFile::Refill() {
  DWORD n = 0;
  if (!::ReadFile(AsHandle(handle_), buffer_.get(), static_cast<DWORD>(kChunkSize), &n, nullptr))
    RaiseLastError();
  begin_ = 0;
  end_ = n;
}

int TUntypedFile::BlockRead(void* buffer, int count) {
  if (handle_ == nullptr || writing_)
    RaiseInOutError(ERROR_INVALID_HANDLE);
  auto* out = static_cast<unsigned char*>(buffer);
  int done = 0;
  while (done < count) {
    if (begin_ == end_) {
      Refill();
      if (end_ == 0)
        break;  // end of file
    }
    const std::size_t take = std::min(end_ - begin_, static_cast<std::size_t>(count - done));
    std::memcpy(out + done, buffer_.get() + begin_, take);
    begin_ += take;
    done += static_cast<int>(take);
  }
  return done;
}

namespace {
// Writes what it can; stops quietly at a full disk (diskFull set), raises on anything else.
std::size_t WriteOut(HANDLE h, const unsigned char* data, std::size_t size, bool& diskFull) {
  std::size_t written = 0;
  while (written < size && !diskFull) {
    DWORD n = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size - written, 1u << 30));
    if (::WriteFile(h, data + written, chunk, &n, nullptr) && n > 0) {
      written += n;
    } else if (n == 0 && (::GetLastError() == ERROR_SUCCESS || IsDiskFull(::GetLastError()))) {
      diskFull = true;
    } else {
      RaiseLastError();
    }
  }
  return written;
}
}  // namespace

void TUntypedFile::Flush() {
  const std::size_t pending = end_;
  end_ = 0;
  WriteOut(AsHandle(handle_), buffer_.get(), pending, diskFull_);
}

int TUntypedFile::BlockWrite(const void* buffer, int count) {
  if (handle_ == nullptr || !writing_)
    RaiseInOutError(ERROR_INVALID_HANDLE);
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
    return static_cast<int>(
        WriteOut(AsHandle(handle_), static_cast<const unsigned char*>(buffer), size, diskFull_));
  }
  std::memcpy(buffer_.get() + end_, buffer, size);
  end_ += size;
  return count;
}

int TUntypedFile::BlockCopy(TUntypedFile& source, int count, std::int64_t, int& written) {
  if (handle_ == nullptr || !writing_ || source.handle_ == nullptr || source.writing_)
    RaiseInOutError(ERROR_INVALID_HANDLE);
  written = 0;
  if (count <= 0)
    return 0;
  return CopyThroughBuffer(source, count, written);
}

// One copy, from the source's read-ahead buffer into this file's write buffer.
int TUntypedFile::CopyThroughBuffer(TUntypedFile& source, int count, int& written) {
  const auto size = static_cast<std::size_t>(count);
  if (size > kChunkSize) {
    std::unique_ptr<unsigned char[]> block = std::make_unique<unsigned char[]>(size);
    const int read = source.BlockRead(block.get(), count);
    written = BlockWrite(block.get(), read);
    return read;
  }
  if (end_ + size > kChunkSize)
    Flush();
  const int read = source.BlockRead(buffer_.get() + end_, count);
  // After a full disk nothing more reaches the file.
  if (diskFull_) {
    written = 0;
  } else {
    end_ += static_cast<std::size_t>(read);
    written = read;
  }
  return read;
}

void TUntypedFile::Close() {
  if (handle_ == nullptr)
    RaiseInOutError(ERROR_INVALID_HANDLE);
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
  }
  const HANDLE h = AsHandle(handle_);
  handle_ = nullptr;
  if (!::CloseHandle(h) && error == 0)
    error = static_cast<int>(::GetLastError());
  if (error != 0)
    RaiseInOutError(error);
}

}  // namespace fendro
