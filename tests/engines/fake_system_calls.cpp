/*
 * Stands between the tested code and the real system calls. An operation first checks the calling
 * thread, then gives its kind and path to Fail, which logs the path and decides whether this call
 * breaks; if not, the base class does the real work. Calls on a descriptor take their path from a
 * table that Open fills and Close clears entry by entry. OpenIn, StatIn and StatEach log nothing
 * themselves but go through Open and PathStat. The log and the table have no lock, so the thread
 * check must come before either is touched.
 */
#include "fake_system_calls.h"

#include <unistd.h>

#include <cerrno>

namespace fendro::test {

const char* CallName(Call kind) {
  switch (kind) {
    case Call::Open:
      return "Open";
    case Call::Read:
      return "Read";
    case Call::Write:
      return "Write";
    case Call::Close:
      return "Close";
    case Call::FileStat:
      return "FileStat";
    case Call::PathStat:
      return "PathStat";
    case Call::Unlink:
      return "Unlink";
    case Call::CopyRange:
      return "CopyRange";
    case Call::Truncate:
      return "Truncate";
    case Call::Sync:
      return "Sync";
    case Call::Rename:
      return "Rename";
  }
  return "?";
}

int FaultyCalls::Count(Call kind) const {
  const auto it = calls_.find(kind);
  return it == calls_.end() ? 0 : static_cast<int>(it->second.size());
}

// An nth below 1 or past the last logged call gives an empty string, so a test may ask without
// checking Count first.
std::string FaultyCalls::PathOf(Call kind, int nth) const {
  const auto it = calls_.find(kind);
  if (it == calls_.end() || nth < 1 || nth > static_cast<int>(it->second.size()))
    return {};
  return it->second[static_cast<std::size_t>(nth - 1)];
}

// The path is logged before the comparison, so the list size is this call's own number. With kind
// Write and nth 2, the first Write makes the size 1 and passes, the second makes it 2 and fails,
// the third makes it 3 and passes again. The size is at least 1 here, so nth 0 never matches.
bool FaultyCalls::Fail(Call kind, const std::string& path) {
  auto& list = calls_[kind];
  list.push_back(path);
  if (kind != kind_ || static_cast<int>(list.size()) != nth_)
    return false;
  fired_ = true;
  errno = error_;
  return true;
}

// A descriptor that was not opened through Open on the owner thread has no entry; its calls are
// still counted, under an empty path.
std::string FaultyCalls::PathOfFd(int fd) const {
  const auto it = fdPaths_.find(fd);
  return it == fdPaths_.end() ? std::string() : it->second;
}

int FaultyCalls::Open(const char* path, int flags, mode_t mode) {
  if (Foreign())
    return SystemCalls::Open(path, flags, mode);
  if (Fail(Call::Open, path))
    return -1;
  const int fd = SystemCalls::Open(path, flags, mode);
  // Only a real descriptor is entered. The system reuses numbers, so assignment must overwrite
  // whatever path the number had before.
  if (fd >= 0)
    fdPaths_[fd] = path;
  return fd;
}

// The two strings are joined as they are, so directoryPath must bring its own trailing separator.
int FaultyCalls::OpenIn(int, const std::string& directoryPath, const char* name, int flags,
                        mode_t mode) {
  return Open((directoryPath + name).c_str(), flags, mode);
}

int FaultyCalls::StatIn(int, const std::string& directoryPath, const char* name,
                        struct stat* info) {
  return PathStat((directoryPath + name).c_str(), info);
}

ssize_t FaultyCalls::Read(int fd, void* buffer, std::size_t count) {
  if (Foreign())
    return SystemCalls::Read(fd, buffer, count);
  if (Fail(Call::Read, PathOfFd(fd)))
    return -1;
  return SystemCalls::Read(fd, buffer, count);
}

ssize_t FaultyCalls::Write(int fd, const void* buffer, std::size_t count) {
  if (Foreign())
    return SystemCalls::Write(fd, buffer, count);
  if (Fail(Call::Write, PathOfFd(fd)))
    return -1;
  return SystemCalls::Write(fd, buffer, count);
}

int FaultyCalls::Close(int fd) {
  if (Foreign())
    return SystemCalls::Close(fd);
  // The path must be looked up before the entry is erased, or the log would hold an empty one.
  const bool fail = Fail(Call::Close, PathOfFd(fd));
  fdPaths_.erase(fd);
  // Linux releases the descriptor even when close reports an error.
  const int result = SystemCalls::Close(fd);
  if (!fail)
    return result;
  // Set again because the real close ran after Fail and may have changed errno.
  errno = error_;
  return -1;
}

int FaultyCalls::FileStat(int fd, struct stat* info) {
  if (Foreign())
    return SystemCalls::FileStat(fd, info);
  if (Fail(Call::FileStat, PathOfFd(fd)))
    return -1;
  return SystemCalls::FileStat(fd, info);
}

int FaultyCalls::PathStat(const char* path, struct stat* info) {
  if (Foreign())
    return SystemCalls::PathStat(path, info);
  if (Fail(Call::PathStat, path))
    return -1;
  const int result = SystemCalls::PathStat(path, info);
  if (result == 0) {
    // The key must equal the path string exactly as passed; another spelling of the same file
    // keeps its real size.
    const auto it = reportedSizes.find(path);
    if (it != reportedSizes.end())
      info->st_size = it->second;
  }
  return result;
}

void FaultyCalls::StatEach(const std::string& directory, const std::vector<std::string>& names,
                           const StatVisitor& visit) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    struct stat info {};
    // A failed call, injected or real, reaches the visitor as a null pointer and the loop goes on.
    // The struct lives for one pass only, so the visitor must not keep its address.
    visit(i, PathStat((directory + names[i]).c_str(), &info) == 0 ? &info : nullptr);
  }
}

int FaultyCalls::Unlink(const char* path) {
  if (Foreign())
    return SystemCalls::Unlink(path);
  if (Fail(Call::Unlink, path))
    return -1;
  return SystemCalls::Unlink(path);
}

ssize_t FaultyCalls::CopyRange(int in, int out, std::size_t count) {
  if (Foreign())
    return SystemCalls::CopyRange(in, out, count);
  if (!kernelCopy) {
    errno = EXDEV;
    return -1;
  }
  // Logged under the file written to; the source's path is not recorded.
  if (Fail(Call::CopyRange, PathOfFd(out)))
    return -1;
  return SystemCalls::CopyRange(in, out, count);
}

int FaultyCalls::Truncate(int fd, off_t length) {
  if (Foreign())
    return SystemCalls::Truncate(fd, length);
  if (Fail(Call::Truncate, PathOfFd(fd)))
    return -1;
  return SystemCalls::Truncate(fd, length);
}

int FaultyCalls::Sync(int fd) {
  if (Foreign())
    return SystemCalls::Sync(fd);
  if (Fail(Call::Sync, PathOfFd(fd)))
    return -1;
  return SystemCalls::Sync(fd);
}

int FaultyCalls::Rename(const char* from, const char* to, bool noReplace) {
  if (Foreign())
    return SystemCalls::Rename(from, to, noReplace);
  // Logged under the new name, so PathOf gives the target of a rename and not its source.
  if (Fail(Call::Rename, to))
    return -1;
  return SystemCalls::Rename(from, to, noReplace);
}

}  // namespace fendro::test
