/*
 * Reads and writes a file at offsets the caller passes in, so no call depends on a current
 * position. The opens for reading all end in Opened, which lets only a regular file through and
 * records its identity and size; OpenWrite sets just the descriptor. Failures are not thrown here
 * but recorded and returned, 0 meaning success, and ErrorText puts the recorded code into words.
 */
#include "PositionalFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "Exceptions.h"
#include "FileCalls.h"
#include "SystemCalls.h"

namespace fendro {

TPositionalFile::~TPositionalFile() {
  if (fd_ >= 0)
    CurrentSystemCalls().Close(fd_);
}

namespace {
// Without O_NONBLOCK, opening a FIFO waits for a writer, and an interrupted run would wait for
// this thread for ever. On the regular file that alone is let through it changes nothing, so
// it stays.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
}  // namespace

int TPositionalFile::Open(const std::string& path) {
  return Opened(CurrentSystemCalls().Open(path.c_str(), kReadFlags, 0));
}

int TPositionalFile::Open(const TDirectoryHandle& directory, std::string_view name) {
  // A string_view need not end in a zero byte, which the system call needs, hence the copy.
  const std::string entry(name);
  return Opened(
      CurrentSystemCalls().OpenIn(directory.fd_, directory.Path(), entry.c_str(), kReadFlags, 0));
}

// Looks at the status first so that a FIFO or a device is refused without being opened. Opened
// checks again on the descriptor, since the path may name something else by then.
int TPositionalFile::OpenRegular(const std::string& path) {
  struct stat info {};
  if (CurrentSystemCalls().PathStat(path.c_str(), &info) != 0)
    return FailWithCode(errno);
  if (!S_ISREG(info.st_mode))
    return Fail(Refusal(TErrorKind::NotRegularFile));
  return Open(path);
}

int TPositionalFile::OpenRegular(const TDirectoryHandle& directory, std::string_view name) {
  const std::string entry(name);
  struct stat info {};
  if (CurrentSystemCalls().StatIn(directory.fd_, directory.Path(), entry.c_str(), &info) != 0)
    return FailWithCode(errno);
  if (!S_ISREG(info.st_mode))
    return Fail(Refusal(TErrorKind::NotRegularFile));
  return Open(directory, name);
}

int TPositionalFile::Opened(int fd) {
  fd_ = fd;
  if (fd_ < 0)
    return FailWithCode(errno);
  SystemCalls& calls = CurrentSystemCalls();
  struct stat info {};
  if (calls.FileStat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    // errno is saved because Close may change it. info starts zeroed and a successful status has a
    // nonzero mode, so a mode of 0 means the status call itself failed.
    const int error = errno;
    const bool stated = info.st_mode != 0;
    calls.Close(fd_);
    fd_ = -1;
    return stated ? Fail(Refusal(TErrorKind::NotRegularFile)) : FailWithCode(error);
  }
  info_ = {{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)},
           static_cast<std::int64_t>(info.st_size)};
  // Linux widens the read-ahead for the whole file, whatever range is named.
  posix::AdviseSequential(calls, fd_, info);
  return 0;
}

std::string TPositionalFile::ErrorText() const {
  return IoErrorMessage(error_);
}

// Makes one successful read, which may bring fewer bytes than count; 0 is the end of the file and
// -1 a recorded failure.
std::int64_t TPositionalFile::ReadAt(void* buffer, std::size_t count, std::int64_t offset) {
  for (;;) {
    const ssize_t n = CurrentSystemCalls().ReadAt(fd_, buffer, count, offset);
    if (n >= 0)
      return n;
    if (errno != EINTR) {
      FailWithCode(errno);
      return -1;
    }
  }
}

// Neither creates nor truncates: the file must exist and keeps its contents. A link as the last
// part of the path is refused.
int TPositionalFile::OpenWrite(const std::string& path) {
  fd_ = CurrentSystemCalls().Open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0);
  if (fd_ < 0)
    return FailWithCode(errno);
  return 0;
}

// Goes on after a short write: of 10 bytes at offset 100, if 4 are written, the other 6 go to
// offset 104.
int TPositionalFile::WriteAt(const void* buffer, std::size_t count, std::int64_t offset) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  while (count > 0) {
    const ssize_t n = CurrentSystemCalls().WriteAt(fd_, bytes, count, offset);
    if (n < 0 && errno == EINTR)
      continue;
    // A write of 0 bytes sets no errno and would repeat for ever, so it is reported as a full
    // disk.
    if (n <= 0)
      return FailWithCode(n < 0 ? errno : ENOSPC);
    bytes += n;
    count -= static_cast<std::size_t>(n);
    offset += n;
  }
  return 0;
}

int TPositionalFile::Sync() {
  if (CurrentSystemCalls().Sync(fd_) != 0)
    return FailWithCode(errno);
  return 0;
}

}  // namespace fendro
