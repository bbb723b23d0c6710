/*
 * Hands file, directory, pipe and process requests to the kernel through a replaceable object.
 * Most methods pass a single call's result and errno straight back, while StatEach, Spawn, Rename
 * and ListDirectory combine several calls and settle the result themselves. Callers reach the
 * object through CurrentSystemCalls, which reads one process-wide pointer that InstallSystemCalls
 * swaps. Only StatEach uses threads, and it has joined them before it returns.
 */
#include "SystemCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>

#include "Threads.h"

namespace fendro {

int SystemCalls::Open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
ssize_t SystemCalls::Read(int fd, void* buffer, std::size_t count) {
  return ::read(fd, buffer, count);
}
ssize_t SystemCalls::Write(int fd, const void* buffer, std::size_t count) {
  return ::write(fd, buffer, count);
}
int SystemCalls::Close(int fd) {
  return ::close(fd);
}
int SystemCalls::FileStat(int fd, struct stat* info) {
  return ::fstat(fd, info);
}
int SystemCalls::PathStat(const char* path, struct stat* info) {
  return ::stat(path, info);
}
int SystemCalls::OpenDirectory(const char* path) {
  return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}
int SystemCalls::CloseDirectory(int fd) {
  return ::close(fd);
}
int SystemCalls::OpenIn(int directory, const std::string& directoryPath, const char* name,
                        int flags, mode_t mode) {
  // The two parts are joined as they are: "data/" and "x" give "data/x", but "data" would give
  // "datax".
  if (directory < 0)
    return ::open((directoryPath + name).c_str(), flags, mode);
  return ::openat(directory, name, flags, mode);
}
int SystemCalls::StatIn(int directory, const std::string& directoryPath, const char* name,
                        struct stat* info) {
  if (directory < 0)
    return ::stat((directoryPath + name).c_str(), info);
  return ::fstatat(directory, name, info, 0);
}
namespace {

// A lookup by name costs the directory's lock-free search and no I/O: threads share the work
// well, but a thread's start costs as much as some thousand lookups.
constexpr std::size_t kStatsPerThread = 4096;
constexpr unsigned kMostStatThreads = 8;

// How many threads look names up, the caller's own included.
unsigned StatThreads(std::size_t names) {
  const unsigned cores = UsableCores();
  // Rounds down, so 10000 names allow two threads and fewer than 8192 give 0 or 1, which StatEach
  // takes as no helpers. The cap of eight is reached at 32768 names.
  return static_cast<unsigned>(
      std::min<std::size_t>({names / kStatsPerThread, cores, kMostStatThreads}));
}

}  // namespace

// The visitor runs on the calling thread only, in index order. The info it gets lives no longer
// than this call, and in the single-threaded case no longer than the visit, so it must copy what
// it keeps.
void SystemCalls::StatEach(const std::string& directory, const std::vector<std::string>& names,
                           const StatVisitor& visit) {
  const int fd =
      ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory that cannot be opened is still searched, a path at a time.
  const auto look = [&](int at, std::size_t i, struct stat& info) {
    return (at >= 0 ? ::fstatat(at, names[i].c_str(), &info, 0)
                    : ::stat((directory + names[i]).c_str(), &info)) == 0;
  };
  const unsigned threads = fd >= 0 ? StatThreads(names.size()) : 1;
  if (threads <= 1) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      struct stat info {};
      visit(i, look(fd, i, info) ? &info : nullptr);
    }
  } else {
    // Each thread looks up its own run of names; all are visited here, in order, once all
    // are in. A thread that cannot be started leaves its share to this one.
    std::vector<struct stat> infos(names.size());
    // One char per name, not vector<bool>: that packs neighbours into shared bits, and threads
    // writing at the border of two shares would race.
    std::vector<char> found(names.size(), 0);
    const auto share = [&](unsigned which) {
      // Each through a descriptor of its own of the same directory: threads sharing one
      // would all count references on it, and wait for each other to.
      const int own = which == 0 ? -1 : ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      // Each share ends where the next begins, so none is missed or done twice: 13000 names over 3
      // threads split at 4333 and 8666.
      const std::size_t end = names.size() * (which + 1) / threads;
      for (std::size_t i = names.size() * which / threads; i < end; ++i)
        found[i] = look(own >= 0 ? own : fd, i, infos[i]) ? 1 : 0;
      if (own >= 0)
        ::close(own);
    };
    std::vector<std::thread> helpers;
    unsigned started = 1;
    for (; started < threads; ++started) {
      try {
        // The number is captured by value because the loop goes on to change it; share itself is
        // held by reference and must outlive the helpers.
        helpers.push_back(StartWorkerThread([&share, started] { share(started); }));
      } catch (const std::system_error&) {
        break;
      }
    }
    share(0);
    // If the start of thread 2 of 4 fails, the one helper does share 1 and this thread does 0, 2
    // and 3.
    for (unsigned rest = started; rest < threads; ++rest)
      share(rest);
    // The joins must come before the results are read and before fd is closed, since helpers write
    // the first and may look names up through the second.
    for (std::thread& helper : helpers)
      helper.join();
    for (std::size_t i = 0; i < names.size(); ++i)
      visit(i, found[i] != 0 ? &infos[i] : nullptr);
  }
  if (fd >= 0)
    ::close(fd);
}
int SystemCalls::Unlink(const char* path) {
  return ::unlink(path);
}
int SystemCalls::MakeDir(const char* path, mode_t mode) {
  return ::mkdir(path, mode);
}
// Null offsets make the kernel advance both files' own positions, so after a short copy the caller
// can call again for the rest.
ssize_t SystemCalls::CopyRange(int in, int out, std::size_t count) {
  return ::copy_file_range(in, nullptr, out, nullptr, count, 0);
}
int SystemCalls::Poll(int fd, int timeoutMs) {
  struct pollfd entry {
    fd, POLLIN, 0
  };
  return ::poll(&entry, 1, timeoutMs);
}
int SystemCalls::GrowPipe(int fd, int bytes) {
  return ::fcntl(fd, F_SETPIPE_SZ, bytes);
}
// The duplicate shares its offset and status flags with the original, but is closed on exec.
int SystemCalls::Duplicate(int fd) {
  return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}
int SystemCalls::Spawn(pid_t* pid, const char* path, char* const argv[], char* const envp[]) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  sigset_t none;
  sigset_t reset;
  sigemptyset(&none);
  sigemptyset(&reset);
  // Exec resets handled signals by itself but keeps ignored ones ignored, so these are named
  // explicitly.
  for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP})
    sigaddset(&reset, signal);
  // The mask is inherited too: started from a thread that blocks SIGTERM, the child would
  // otherwise never act on the one Stop sends.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &reset);
  // Zero makes the child's pid its group's id, which lets TChildProcess signal the whole group as
  // -pid_.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  const int error = ::posix_spawn(pid, path, &actions, &attributes, argv, envp);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error instead of setting errno; it is stored after the clean-up calls
  // so that they cannot overwrite it.
  errno = error;
  return error == 0 ? 0 : -1;
}
pid_t SystemCalls::WaitChild(pid_t pid, int* status, bool block) {
  return ::waitpid(pid, status, WUNTRACED | (block ? 0 : WNOHANG));
}
int SystemCalls::SignalChild(pid_t pid, int signal) {
  return ::kill(pid, signal);
}
off_t SystemCalls::Seek(int fd, off_t offset) {
  return ::lseek(fd, offset, SEEK_SET);
}
int SystemCalls::Truncate(int fd, off_t length) {
  return ::ftruncate(fd, length);
}

int SystemCalls::LinkStat(const char* path, struct stat* info) {
  return ::lstat(path, info);
}
int SystemCalls::Sync(int fd) {
  return ::fdatasync(fd);
}
int SystemCalls::Rename(const char* from, const char* to, bool noReplace) {
  if (!noReplace)
    return ::rename(from, to);
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
    return 0;
  // Only these errors mean the flag is unsupported; others, EEXIST among them, are final.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
    return -1;
  // The file system cannot rename without replacing: a hard link cannot replace either.
  if (::link(from, to) == 0)
    return ::unlink(from);
  if (errno == EEXIST)
    return -1;
  // Nor link: test, then rename, the best that is left.
  struct stat info {};
  // lstat, so that a dangling symbolic link also counts as an existing entry.
  if (::lstat(to, &info) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from, to);
}

int SystemCalls::Lock(int fd) {
  return ::flock(fd, LOCK_EX | LOCK_NB);
}

ssize_t SystemCalls::ReadAt(int fd, void* buffer, std::size_t count, off_t offset) {
  return ::pread(fd, buffer, count, offset);
}
ssize_t SystemCalls::WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) {
  return ::pwrite(fd, buffer, count, offset);
}
int SystemCalls::AdviseSequential(int fd) {
  // Returns the error number itself, not -1 with errno; the zero length means up to the end of the
  // file.
  return ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}
int SystemCalls::StartWriteBack(int fd, off_t offset, off_t count) {
  // Does not wait for the writes, so it is no substitute for Sync.
  return ::sync_file_range(fd, offset, count, SYNC_FILE_RANGE_WRITE);
}
int SystemCalls::ListDirectory(const char* path, const DirectoryVisitor& visit) {
  DIR* dir = ::opendir(path);
  if (dir == nullptr)
    return -1;
  int error = 0;
  for (;;) {
    errno = 0;  // readdir's end and its failure differ only so
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    // The name is valid only during the visit, and the type may be DT_UNKNOWN on some file
    // systems.
    visit(entry->d_name, entry->d_type);
  }
  ::closedir(dir);
  errno = error;
  return error == 0 ? 0 : -1;
}
ssize_t SystemCalls::ReadLink(const char* path, char* buffer, std::size_t size) {
  // Adds no terminating null, and a result equal to size may be a cut-off target.
  return ::readlink(path, buffer, size);
}

namespace {
SystemCalls posixCalls;
SystemCalls* installed = &posixCalls;
}  // namespace

SystemCalls& CurrentSystemCalls() {
  return *installed;
}

// Takes no ownership: calls must outlive its installation. The pointer is unsynchronised, so swap
// it only while no other thread uses it.
SystemCalls* InstallSystemCalls(SystemCalls* calls) {
  SystemCalls* previous = installed;
  installed = calls ? calls : &posixCalls;
  return previous;
}

}  // namespace fendro
