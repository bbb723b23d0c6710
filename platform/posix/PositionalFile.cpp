#include "PositionalFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Exceptions.h"

namespace fendro {

TPositionalFile::~TPositionalFile() {
  if (fd_ >= 0)
    ::close(fd_);
}

int TPositionalFile::Open(const std::string& path) {
  notRegular_ = false;
  // Without O_NONBLOCK, opening a FIFO waits for a writer, and an interrupted run would wait
  // for this thread for ever.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0)
    return error_ = errno;
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    notRegular_ = info.st_mode != 0;
    error_ = notRegular_ ? EINVAL : errno;
    ::close(fd_);
    fd_ = -1;
    return error_;
  }
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0)
    ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  info_ = {{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)},
           static_cast<std::int64_t>(info.st_size)};
  // Linux widens the read-ahead for the whole file, whatever range is named.
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  return 0;
}

std::string TPositionalFile::ErrorText() const {
  return notRegular_ ? kNotRegularFile : IoErrorMessage(error_);
}

std::int64_t TPositionalFile::ReadAt(void* buffer, std::size_t count, std::int64_t offset) {
  for (;;) {
    const ssize_t n = ::pread(fd_, buffer, count, offset);
    if (n >= 0)
      return n;
    if (errno != EINTR) {
      error_ = errno;
      return -1;
    }
  }
}

int TPositionalFile::OpenWrite(const std::string& path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd_ < 0)
    return error_ = errno;
  return 0;
}

int TPositionalFile::WriteAt(const void* buffer, std::size_t count, std::int64_t offset) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  while (count > 0) {
    const ssize_t n = ::pwrite(fd_, bytes, count, offset);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return error_ = n < 0 ? errno : ENOSPC;
    bytes += n;
    count -= static_cast<std::size_t>(n);
    offset += n;
  }
  return 0;
}

int TPositionalFile::Sync() {
  if (::fdatasync(fd_) != 0)
    return error_ = errno;
  return 0;
}

}  // namespace fendro
