/*
 * Makes calls on one chosen path fail with a real errno and passes the others on. Opening records
 * the file's descriptor and closing forgets it, which lets reads, writes and copies, given only a
 * number, recognise the file.
 */
#include "PosixFaults.h"

#include <cerrno>

namespace fendro::test {

int TRefusedOpen::Open(const char* path, int flags, mode_t mode) {
  // Compares the text, so another spelling of the same path is not refused.
  if (path_ == path) {
    errno = EACCES;
    return -1;
  }
  return SystemCalls::Open(path, flags, mode);
}

// Opens within a directory are taken as opens of the whole path, so that the one path is met
// however it is opened.
int TRefusedOpen::OpenIn(int, const std::string& directoryPath, const char* name, int flags,
                         mode_t mode) {
  // The name is appended directly, so directoryPath has to end with its separator.
  return Open((directoryPath + name).c_str(), flags, mode);
}

int TOneFileCalls::Open(const char* path, int flags, mode_t mode) {
  const int fd = SystemCalls::Open(path, flags, mode);
  // A failed open stores -1, which IsTheFile never matches.
  if (path_ == path)
    fd_ = fd;
  return fd;
}

int TOneFileCalls::OpenIn(int, const std::string& directoryPath, const char* name, int flags,
                          mode_t mode) {
  return Open((directoryPath + name).c_str(), flags, mode);
}

int TOneFileCalls::Close(int fd) {
  // The system reuses descriptor numbers; a stale one would make another file fail.
  if (fd == fd_)
    fd_ = -1;
  return SystemCalls::Close(fd);
}

ssize_t TFailingReads::Read(int fd, void* buffer, std::size_t count) {
  if (IsTheFile(fd)) {
    errno = EIO;
    return -1;
  }
  return SystemCalls::Read(fd, buffer, count);
}

ssize_t TFullDisk::Write(int fd, const void* buffer, std::size_t count) {
  if (IsTheFile(fd)) {
    errno = ENOSPC;
    return -1;
  }
  return SystemCalls::Write(fd, buffer, count);
}

ssize_t TFullDisk::CopyRange(int in, int out, std::size_t count) {
  // Only the target counts: copying from the file still works.
  if (IsTheFile(out)) {
    errno = ENOSPC;
    return -1;
  }
  return SystemCalls::CopyRange(in, out, count);
}

}  // namespace fendro::test
