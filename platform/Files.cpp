/*
 * Answers path queries through stat and implements a file whose one buffer serves either reading
 * or writing, depending on how it was opened. Reads are handed out between begin_ and end_; writes
 * collect up to end_ and go out when the next block does not fit or the file is closed. A full
 * disk is remembered in diskFull_ and shows as short counts, while other transfer errors raise.
 */
#include "Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "Exceptions.h"
#include "SystemCalls.h"

namespace fendro {

namespace {

bool StatPath(const std::string& path, struct stat& info) {
  return CurrentSystemCalls().PathStat(path.c_str(), &info) == 0;
}

bool IsDiskFull(int error) {
  return error == ENOSPC || error == EDQUOT;
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && StatPath(path, info) && S_ISREG(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && StatPath(path, info) && S_ISDIR(info.st_mode);
}

bool DeleteFile(const std::string& path) {
  return CurrentSystemCalls().Unlink(path.c_str()) == 0;
}

std::optional<std::int64_t> EntrySize(const std::string& path) {
  struct stat info {};
  if (path.empty() || !StatPath(path, info))
    return std::nullopt;
  return static_cast<std::int64_t>(info.st_size);
}

bool CreateDir(const std::string& path) {
  return CurrentSystemCalls().MakeDir(path.c_str(), 0777) == 0;
}

std::string ProgramFileName() {
  char buffer[PATH_MAX];
  // readlink adds no terminating zero, so the length comes from its result.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

TUntypedFile::TUntypedFile() = default;

TUntypedFile::~TUntypedFile() {
  ReleaseQuietly();
}

// Best-effort close for the destructor and for reopening: write errors vanish here, so a caller
// that must know whether its data arrived has to call Close first.
void TUntypedFile::ReleaseQuietly() {
  if (fd_ < 0)
    return;
  if (writing_) {
    try {
      Flush();
    } catch (const Exception&) {
      // Released on an error path; the error that got us here is the one reported.
    }
  }
  CurrentSystemCalls().Close(fd_);
  fd_ = -1;
}

void TUntypedFile::OpenRead(const std::string& path) {
  ReleaseQuietly();
  const int fd = CurrentSystemCalls().Open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0)
    RaiseInOutError(errno);
  // Set only after a successful open, so a failed one leaves the object closed.
  fd_ = fd;
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);  // a hint only: its failure is harmless
  writing_ = false;
  diskFull_ = false;
  if (!buffer_)
    buffer_ = std::make_unique<unsigned char[]>(kChunkSize);
  begin_ = end_ = 0;
}

void TUntypedFile::Rewrite(const std::string& path) {
  ReleaseQuietly();
  const int fd =
      CurrentSystemCalls().Open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0)
    RaiseInOutError(errno);
  fd_ = fd;
  writing_ = true;
  diskFull_ = false;
  if (!buffer_)
    buffer_ = std::make_unique<unsigned char[]>(kChunkSize);
  begin_ = end_ = 0;
}

std::int64_t TUntypedFile::Size() {
  if (fd_ < 0)
    RaiseInOutError(EBADF);
  struct stat info {};
  if (CurrentSystemCalls().FileStat(fd_, &info) != 0)
    RaiseInOutError(errno);
  // Bytes not yet written out belong to the file as its user sees it.
  return static_cast<std::int64_t>(info.st_size) + (writing_ ? static_cast<std::int64_t>(end_) : 0);
}

void TUntypedFile::Refill() {
  for (;;) {
    const ssize_t n = CurrentSystemCalls().Read(fd_, buffer_.get(), kChunkSize);
    if (n >= 0) {
      begin_ = 0;
      end_ = static_cast<std::size_t>(n);
      return;
    }
    if (errno != EINTR)
      RaiseInOutError(errno);
  }
}

// Refills until count is met, so a short result means end of file. When reads fill the buffer,
// 100000 bytes take 65536 from the first fill and 34464 from the second, leaving 31072 for the
// next call.
int TUntypedFile::BlockRead(void* buffer, int count) {
  if (fd_ < 0 || writing_)
    RaiseInOutError(EBADF);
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

void TUntypedFile::Flush() {
  std::size_t written = 0;
  // A full disk ends the loop without raising; the remaining bytes are dropped, and callers must
  // look at diskFull_.
  while (written < end_ && !diskFull_) {
    const ssize_t n = CurrentSystemCalls().Write(fd_, buffer_.get() + written, end_ - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
    } else if (n == 0 || IsDiskFull(errno)) {
      diskFull_ = true;
    } else if (errno != EINTR) {
      // Emptied before raising, so that a later flush does not write the same bytes again.
      end_ = 0;
      RaiseInOutError(errno);
    }
  }
  end_ = 0;
}

int TUntypedFile::BlockWrite(const void* buffer, int count) {
  if (fd_ < 0 || !writing_)
    RaiseInOutError(EBADF);
  if (count <= 0 || diskFull_)
    return 0;
  const auto size = static_cast<std::size_t>(count);
  // Pending bytes go out first to keep the file in order: with 40000 pending, a block of 30000
  // would need 70000 of 65536, so the buffer is flushed and the block starts it afresh.
  if (end_ + size > kChunkSize) {
    Flush();
    // Bytes accepted earlier did not all reach the disk: report this block as not written.
    if (diskFull_)
      return 0;
  }
  // A block larger than the whole buffer is written directly; the flush above has left nothing
  // pending that it could overtake.
  if (size > kChunkSize) {
    std::size_t written = 0;
    while (written < size) {
      const ssize_t n = CurrentSystemCalls().Write(
          fd_, static_cast<const unsigned char*>(buffer) + written, size - written);
      if (n > 0) {
        written += static_cast<std::size_t>(n);
      } else if (n == 0 || IsDiskFull(errno)) {
        diskFull_ = true;
        break;
      } else if (errno != EINTR) {
        RaiseInOutError(errno);
      }
    }
    return static_cast<int>(written);
  }
  std::memcpy(buffer_.get() + end_, buffer, size);
  end_ += size;
  return count;
}

void TUntypedFile::Close() {
  if (fd_ < 0)
    RaiseInOutError(EBADF);
  int error = 0;
  if (writing_) {
    // A full disk met earlier was already reported by a short BlockWrite; only one first met in
    // this last flush becomes ENOSPC.
    const bool fullBefore = diskFull_;
    const bool pending = end_ > 0;
    // Caught so that the descriptor is still closed; this first error wins over one from closing.
    try {
      Flush();
    } catch (const EInOutError& e) {
      error = e.ErrorCode;
    }
    // Bytes already reported as written were lost: never let that pass as success.
    if (error == 0 && pending && diskFull_ && !fullBefore)
      error = ENOSPC;
  }
  const int fd = fd_;
  // Cleared before the raise below, so the destructor does not close the same descriptor again.
  fd_ = -1;
  // Linux closes the descriptor even when close() is interrupted.
  if (CurrentSystemCalls().Close(fd) != 0 && errno != EINTR && error == 0)
    error = errno;
  if (error != 0)
    RaiseInOutError(error);
}

}  // namespace fendro
