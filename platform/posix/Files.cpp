#include "Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <utility>

#include "Exceptions.h"
#include "FileCalls.h"
#include "FilesShared.h"
#include "SystemCalls.h"

namespace fendro {

// The helpers of this side of the file layer.
using namespace posix;

namespace {

// The refusal for what is no regular file; a directory says so in the system's words.
[[noreturn]] void RaiseNotRegular(const struct stat& info, const std::string& path) {
  if (S_ISDIR(info.st_mode))
    RaiseInOutError(EISDIR, path);
  RaiseRefusal(TErrorKind::NotRegularFile, path);
}

}  // namespace

void CheckOutputPath(const std::string& path, const TUntypedFile* reading) {
  struct stat info {};
  if (CurrentSystemCalls().LinkStat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode))
    return;
  if (!S_ISREG(info.st_mode))
    RaiseNotRegular(info, path);
  if (reading != nullptr && reading->fd_ >= 0 && reading->opened_.Id == IdOf(info))
    RaiseRefusal(TErrorKind::FileBeingRead, path);
}

TFileId TUntypedFile::Id() const {
  struct stat info {};
  if (CurrentSystemCalls().FileStat(fd_, &info) != 0)
    RaiseInOutError(errno, path_);
  return IdOf(info);
}

TUntypedFile::TUntypedFile() = default;

TUntypedFile::~TUntypedFile() {
  ReleaseQuietly();
}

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
  OpenedRead(CurrentSystemCalls().Open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0), path);
}

void TUntypedFile::OpenRead(const TDirectoryHandle& directory, const std::string& name) {
  ReleaseQuietly();
  OpenedRead(CurrentSystemCalls().OpenIn(directory.fd_, directory.Path(), name.c_str(),
                                         O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0),
             directory.Path() + name);
}

void TUntypedFile::OpenedRead(int fd, const std::string& path) {
  if (fd < 0)
    RaiseInOutError(errno, path);
  SystemCalls& calls = CurrentSystemCalls();
  struct stat info {};
  if (calls.FileStat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int error = errno;
    const bool stated = info.st_mode != 0;
    calls.Close(fd);
    if (!stated)
      RaiseInOutError(error, path);
    RaiseNotRegular(info, path);
  }
  // O_NONBLOCK stays: on a regular file, all that is let through, it changes nothing.
  fd_ = fd;
  path_ = path;
  opened_ = {IdOf(info), static_cast<std::int64_t>(info.st_size)};
  posix::AdviseSequential(calls, fd, info);
  stream_ = false;
  StartReading();
}

void TUntypedFile::Create(const std::string& path, const TUntypedFile* reading) {
  ReleaseQuietly();
  SystemCalls& calls = CurrentSystemCalls();
  // Not truncated yet: what is there may turn out to be a file that must not be touched.
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = calls.Open(path.c_str(), flags, 0666);
  if (fd < 0 && errno == ELOOP) {
    // A symbolic link in the way is replaced; its target is never touched.
    if (calls.Unlink(path.c_str()) != 0)
      RaiseInOutError(errno, path);
    fd = calls.Open(path.c_str(), flags | O_EXCL, 0666);
  }
  if (fd < 0) {
    if (errno == ENXIO)  // a FIFO that nobody reads
      RaiseRefusal(TErrorKind::NotRegularFile, path);
    RaiseInOutError(errno, path);
  }
  struct stat info {};
  try {
    if (calls.FileStat(fd, &info) != 0)
      RaiseInOutError(errno, path);
    if (!S_ISREG(info.st_mode))
      RaiseNotRegular(info, path);
    if (reading != nullptr && reading->fd_ >= 0 && reading->opened_.Id == IdOf(info))
      RaiseRefusal(TErrorKind::FileBeingRead, path);
    if (info.st_size != 0 && calls.Truncate(fd, 0) != 0)
      RaiseInOutError(errno, path);
  } catch (const EInOutError&) {
    calls.Close(fd);
    throw;
  }
  StartWriting(fd, path);
  opened_ = {IdOf(info), 0};
}

void TUntypedFile::OpenAppend(const std::string& path, std::int64_t at) {
  ReleaseQuietly();
  SystemCalls& calls = CurrentSystemCalls();
  const int fd = calls.Open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0)
    RaiseInOutError(errno == ELOOP ? ENOENT : errno, path);
  struct stat info {};
  try {
    if (calls.FileStat(fd, &info) != 0)
      RaiseInOutError(errno, path);
    if (!S_ISREG(info.st_mode))
      RaiseNotRegular(info, path);
    if ((info.st_size != at && calls.Truncate(fd, at) != 0) || calls.Seek(fd, at) != at)
      RaiseInOutError(errno, path);
  } catch (const EInOutError&) {
    calls.Close(fd);
    throw;
  }
  StartWriting(fd, path);
  syncAtClose_ = true;  // its writeback starts as it goes
  opened_ = {IdOf(info), at};
}

void TUntypedFile::CreateTemporary(const std::string& target) {
  ReleaseQuietly();
  TPartialNames names(target, static_cast<std::uint64_t>(
                                  std::chrono::steady_clock::now().time_since_epoch().count()) ^
                                  (static_cast<std::uint64_t>(::getpid()) << 32));
  for (int attempt = 0;; ++attempt) {
    const std::string path = names.Next();
    const int fd = CurrentSystemCalls().Open(
        path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      StartWriting(fd, path);
      syncAtClose_ = true;
      return;
    }
    const int error = errno;
    if (error != EEXIST || attempt == 100) {
      path_ = path;  // so that the caller can tell the temporary file's errors
      RaiseInOutError(error, path);
    }
  }
}

void TUntypedFile::StartWriting(int fd, const std::string& path) {
  syncAtClose_ = false;
  unsynced_ = 0;
  writtenBack_ = 0;
  fd_ = fd;
  path_ = path;
  writing_ = true;
  stream_ = false;
  diskFull_ = false;
  copiedAhead_ = 0;
  kernelCopy_ = true;
  fresh_ = true;
  if (!buffer_)
    buffer_ = std::make_unique<unsigned char[]>(kChunkSize);
  begin_ = end_ = 0;
}

std::int64_t TUntypedFile::Size() {
  if (fd_ < 0)
    RaiseInOutError(EBADF, path_);
  struct stat info {};
  if (CurrentSystemCalls().FileStat(fd_, &info) != 0)
    RaiseInOutError(errno, path_);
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
      RaiseInOutError(errno, path_);
  }
}

// A file to be synced at its close is written back while the copy goes on, so that the
// sync finds little left to wait for.
void TUntypedFile::Wrote(std::int64_t n) {
  if (!syncAtClose_)
    return;
  unsynced_ += n;
  if (unsynced_ >= kWriteBackChunk) {
    // A hint only: the sync at close is what counts.
    CurrentSystemCalls().StartWriteBack(fd_, writtenBack_, unsynced_);
    writtenBack_ += unsynced_;
    unsynced_ = 0;
  }
}

int TUntypedFile::BlockRead(void* buffer, int count) {
  if (fd_ < 0 || writing_)
    RaiseInOutError(EBADF, path_);
  return ReadBuffered(buffer, count);
}

std::size_t TUntypedFile::WriteOut(const unsigned char* bytes, std::size_t size, int& error) {
  error = 0;
  std::size_t written = 0;
  while (written < size && !diskFull_) {
    const ssize_t n = CurrentSystemCalls().Write(fd_, bytes + written, size - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      Wrote(n);
    } else if (n == 0 || IsDiskFullError(errno)) {
      diskFull_ = true;
    } else if (errno != EINTR) {
      error = errno;
      break;
    }
  }
  return written;
}

void TUntypedFile::Flush() {
  int error = 0;
  WriteOut(buffer_.get(), end_, error);
  end_ = 0;
  if (error != 0)
    RaiseInOutError(error, path_);
}

int TUntypedFile::BlockWrite(const void* buffer, int count) {
  if (fd_ < 0 || !writing_)
    RaiseInOutError(EBADF, path_);
  fresh_ = false;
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
    int error = 0;
    const std::size_t written = WriteOut(static_cast<const unsigned char*>(buffer), size, error);
    if (error != 0)
      RaiseInOutError(error, path_);
    return static_cast<int>(written);
  }
  std::memcpy(buffer_.get() + end_, buffer, size);
  end_ += size;
  return count;
}

namespace {
// The kernel cannot copy between these files (other file systems, special files, an old
// kernel): copy through the buffer instead.
bool KernelCannotCopy(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
         error == EBADF || error == ETXTBSY || error == EPERM || error == EOVERFLOW;
}
}  // namespace

int TUntypedFile::BlockCopy(TUntypedFile& source, int count, std::int64_t ahead, int& written) {
  if (fd_ < 0 || !writing_ || source.fd_ < 0 || source.writing_)
    RaiseInOutError(EBADF, path_);
  written = 0;
  if (count <= 0)
    return 0;
  const bool large = std::max<std::int64_t>(count, ahead) >= kLeastKernelCopy;
  // Not into a stream: what went ahead into a pipe cannot be taken back at an abort.
  if (std::exchange(fresh_, false) && !large && ahead >= count && !diskFull_ && !stream_ &&
      static_cast<std::int64_t>(source.end_ - source.begin_) >= ahead)
    WriteAheadFromBuffer(source, ahead);
  // What was moved ahead comes first, so that whatever follows comes after it in order: the
  // kernel's copy of a large one, from the source's file offset once its buffer is used, or
  // the buffer.
  int done = static_cast<int>(std::min<std::int64_t>(count, copiedAhead_));
  copiedAhead_ -= done;
  written = done;
  if (done == count)
    return done;
  if (kernelCopy_ && large && source.begin_ == source.end_ && !diskFull_) {
    const int copied = CopyAhead(source, count - done, ahead - done);
    done += copied;
    written = done;
    if (done == count || kernelCopy_)
      return done;  // a whole block, or the end of the source
  }
  int moved = 0;
  const int read = CopyThroughBuffer(source, count - done, moved);
  written += moved;
  return done + read;
}

// A new file's first bytes, all in the source's buffer: written from there in one call, as
// the kernel would copy them ahead. A small part of a split is then written once and its
// bytes are not copied again. Stops quietly at a full disk, the bytes not written left in
// the source's buffer.
void TUntypedFile::WriteAheadFromBuffer(TUntypedFile& source, std::int64_t ahead) {
  int error = 0;
  const std::size_t put =
      WriteOut(source.buffer_.get() + source.begin_, static_cast<std::size_t>(ahead), error);
  source.begin_ += put;
  copiedAhead_ += static_cast<std::int64_t>(put);
  if (error != 0)
    RaiseInOutError(error, path_);
}

// Serves up to count bytes from what the kernel copied ahead, topping it up first. Returns
// fewer than count only at the end of the source, or when the kernel stopped copying
// (kernelCopy_ false), the rest then to come through the buffer.
int TUntypedFile::CopyAhead(TUntypedFile& source, int count, std::int64_t ahead) {
  while (copiedAhead_ < count) {
    if (end_ > 0) {
      Flush();  // what was written through the buffer goes first
      if (diskFull_) {
        kernelCopy_ = false;
        break;
      }
    }
    const std::int64_t target =
        std::max<std::int64_t>(count, std::min<std::int64_t>(ahead, kCopyChunkSize));
    const ssize_t n = CurrentSystemCalls().CopyRange(
        source.fd_, fd_, static_cast<std::size_t>(target - copiedAhead_));
    if (n > 0) {
      copiedAhead_ += n;
      Wrote(n);
    } else if (n == 0) {
      break;  // end of the source
    } else if (errno == EINTR) {
      continue;
    } else if (KernelCannotCopy(errno) || IsDiskFullError(errno)) {
      // A full disk shows again, and is reported, when the block is written through.
      kernelCopy_ = false;
      break;
    } else {
      RaiseInOutError(errno, path_);
    }
  }
  const auto take = static_cast<int>(std::min<std::int64_t>(count, copiedAhead_));
  copiedAhead_ -= take;
  return take;
}

// Bytes copied ahead of the blocks asked for do not belong to the file.
void TUntypedFile::CutCopiedAhead() {
  if (copiedAhead_ == 0)
    return;
  struct stat info {};
  if (CurrentSystemCalls().FileStat(fd_, &info) != 0)
    RaiseInOutError(errno, path_);
  const off_t length = info.st_size - static_cast<off_t>(copiedAhead_);
  copiedAhead_ = 0;
  if (CurrentSystemCalls().Truncate(fd_, length) != 0)
    RaiseInOutError(errno, path_);
}

void TUntypedFile::CloseFile(bool sync) {
  if (fd_ < 0)
    RaiseInOutError(EBADF, path_);
  int error = 0;
  if (writing_) {
    const bool fullBefore = diskFull_;
    const bool pending = end_ > 0;
    try {
      Flush();
      CutCopiedAhead();
    } catch (const EInOutError& e) {
      error = e.ErrorCode;
    }
    // Bytes already reported as written were lost: never let that pass as success.
    if (error == 0 && pending && diskFull_ && !fullBefore)
      error = ENOSPC;
    if (error == 0 && sync && CurrentSystemCalls().Sync(fd_) != 0)
      error = errno;
  }
  const int fd = fd_;
  fd_ = -1;
  // Linux closes the descriptor even when close() is interrupted.
  if (CurrentSystemCalls().Close(fd) != 0 && errno != EINTR && error == 0)
    error = errno;
  if (error != 0)
    RaiseInOutError(error, path_);
}

}  // namespace fendro
