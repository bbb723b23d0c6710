// The untyped file on what has no size: a source that may be a pipe, a FIFO or a device,
// read to its end, and standard output written as a stream.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "Exceptions.h"
#include "FileCalls.h"
#include "Files.h"
#include "SystemCalls.h"

namespace fendro {

using namespace posix;

namespace {
constexpr const char* kStandardInput = "standard input";
constexpr const char* kStandardOutput = "standard output";
}  // namespace

void TUntypedFile::OpenSource(const std::string& path) {
  ReleaseQuietly();
  SystemCalls& calls = CurrentSystemCalls();
  const bool standard = path == "-";
  const std::string shown = standard ? kStandardInput : path;
  // Our own descriptor of standard input, whose flags we leave alone (the shell shares
  // them); a FIFO opened without blocking waits for its writer in WaitReadable instead.
  const int fd = standard ? calls.Duplicate(STDIN_FILENO)
                          : calls.Open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0)
    RaiseInOutError(errno, shown);
  struct stat info {};
  if (calls.FileStat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    calls.Close(fd);
    RaiseInOutError(error, shown);
  }
  fd_ = fd;
  path_ = shown;
  // Standard input as a file may not start at its beginning: a stream all the same.
  stream_ = standard || !S_ISREG(info.st_mode);
  opened_ = {IdOf(info), stream_ ? -1 : static_cast<std::int64_t>(info.st_size)};
  if (!stream_)
    posix::AdviseSequential(calls, fd, info);
  else if (S_ISFIFO(info.st_mode))
    calls.GrowPipe(fd, kPipeBytes);  // a hint only: fewer waits on either side
  StartReading();
}

void TUntypedFile::OpenStandardOutput() {
  ReleaseQuietly();
  const int fd = CurrentSystemCalls().Duplicate(STDOUT_FILENO);
  if (fd < 0)
    RaiseInOutError(errno, kStandardOutput);
  StartWriting(fd, kStandardOutput);
  stream_ = true;
  opened_ = {Id(), 0};
}

bool TUntypedFile::WaitReadable(std::chrono::milliseconds slice) {
  if (fd_ < 0 || writing_)
    RaiseInOutError(EBADF, path_);
  if (begin_ != end_)
    return true;
  const int n = CurrentSystemCalls().Poll(fd_, static_cast<int>(slice.count()));
  if (n < 0 && errno != EINTR)
    RaiseInOutError(errno, path_);
  return n > 0;
}

int TUntypedFile::ReadSome(void* buffer, int count) {
  if (fd_ < 0 || writing_)
    RaiseInOutError(EBADF, path_);
  if (begin_ == end_) {
    const ssize_t n = CurrentSystemCalls().Read(fd_, buffer_.get(), kChunkSize);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return -1;
      RaiseInOutError(errno, path_);
    }
    begin_ = 0;
    end_ = static_cast<std::size_t>(n);
    if (n == 0)
      return 0;
  }
  return TakeBuffered(buffer, count);
}

}  // namespace fendro
