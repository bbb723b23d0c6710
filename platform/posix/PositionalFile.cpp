#include "PositionalFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace fendro {

TPositionalFile::~TPositionalFile() {
  if (fd_ >= 0)
    ::close(fd_);
}

int TPositionalFile::Open(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0)
    return error_ = errno;
  // Linux widens the read-ahead for the whole file, whatever range is named.
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  return 0;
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

}  // namespace fendro
