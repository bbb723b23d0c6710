#include "PosixFaults.h"

#include <cerrno>

namespace fendro::test {

int TRefusedOpen::Open(const char* path, int flags, mode_t mode) {
  if (path_ == path) {
    errno = EACCES;
    return -1;
  }
  return SystemCalls::Open(path, flags, mode);
}

int TFailingReads::Open(const char* path, int flags, mode_t mode) {
  const int fd = SystemCalls::Open(path, flags, mode);
  if (path_ == path)
    failing_ = fd;
  return fd;
}

ssize_t TFailingReads::Read(int fd, void* buffer, std::size_t count) {
  if (fd >= 0 && fd == failing_) {
    errno = EIO;
    return -1;
  }
  return SystemCalls::Read(fd, buffer, count);
}

int TFailingReads::Close(int fd) {
  if (fd == failing_)
    failing_ = -1;
  return SystemCalls::Close(fd);
}

}  // namespace fendro::test
