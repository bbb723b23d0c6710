// The seam beneath the file layer: every system call that touches a file goes through
// the installed SystemCalls, so that tests can make any one of them fail.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace fendro {

class SystemCalls {
 public:
  virtual ~SystemCalls() = default;
  // Each returns what the POSIX call returns and leaves errno as it sets it.
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Read(int fd, void* buffer, std::size_t count);
  virtual ssize_t Write(int fd, const void* buffer, std::size_t count);
  virtual int Close(int fd);
  virtual int FileStat(int fd, struct stat* info);
  virtual int PathStat(const char* path, struct stat* info);
  // open(O_DIRECTORY) of a directory to look names up in, and its close: the descriptor, or
  // -1 with errno.
  virtual int OpenDirectory(const char* path);
  virtual int CloseDirectory(int fd);
  // openat of name within the directory open as directory, whose path directoryPath (with its
  // trailing '/', or "" for the current one) names the file to a test; by that path when
  // directory is -1.
  virtual int OpenIn(int directory, const std::string& directoryPath, const char* name, int flags,
                     mode_t mode);
  // fstatat of name within the directory open as directory, as OpenIn opens it.
  virtual int StatIn(int directory, const std::string& directoryPath, const char* name,
                     struct stat* info);
  // stat of each of names, entries of directory (with its trailing '/', or "" for the
  // current one), looked up within the directory opened once: visit(i, info) for the ith,
  // info nullptr when it cannot be queried.
  using StatVisitor = std::function<void(std::size_t index, const struct stat* info)>;
  virtual void StatEach(const std::string& directory, const std::vector<std::string>& names,
                        const StatVisitor& visit);
  virtual int Unlink(const char* path);
  virtual int MakeDir(const char* path, mode_t mode);
  // copy_file_range from the current offset of in to that of out.
  virtual ssize_t CopyRange(int in, int out, std::size_t count);
  virtual int Truncate(int fd, off_t length);
  virtual off_t Seek(int fd, off_t offset);                   // lseek from the start
  virtual int LinkStat(const char* path, struct stat* info);  // lstat
  virtual int Sync(int fd);                                   // fdatasync
  // rename; with noReplace it fails with EEXIST instead of replacing an existing entry.
  virtual int Rename(const char* from, const char* to, bool noReplace);
  // flock(LOCK_EX | LOCK_NB): an exclusive lock of the open file, never waited for.
  virtual int Lock(int fd);
  virtual ssize_t ReadAt(int fd, void* buffer, std::size_t count, off_t offset);         // pread
  virtual ssize_t WriteAt(int fd, const void* buffer, std::size_t count, off_t offset);  // pwrite
  // posix_fadvise(POSIX_FADV_SEQUENTIAL) of the whole file: a hint.
  virtual int AdviseSequential(int fd);
  // sync_file_range(SYNC_FILE_RANGE_WRITE): starts the writeback of a range; a hint.
  virtual int StartWriteBack(int fd, off_t offset, off_t count);
  // opendir, readdir and closedir: visit(name, d_type) for each entry, "." and ".." too.
  // 0, or -1 with errno when the directory cannot be read.
  using DirectoryVisitor = std::function<void(const char* name, unsigned char type)>;
  virtual int ListDirectory(const char* path, const DirectoryVisitor& visit);
  // poll for POLLIN of one descriptor: 1 readable (or at its end), 0 timed out, -1 errno.
  virtual int Poll(int fd, int timeoutMs);
  virtual int Duplicate(int fd);  // fcntl(F_DUPFD_CLOEXEC)
  // fcntl(F_SETPIPE_SZ): a pipe's buffer made larger, so that its writer runs ahead; a hint.
  virtual int GrowPipe(int fd, int bytes);
  // posix_spawn of a command's shell in a process group of its own: standard input from
  // /dev/null, standard output onto standard error, the signals we ignore or block back to
  // their defaults.
  virtual int Spawn(pid_t* pid, const char* path, char* const argv[], char* const envp[]);
  // waitpid with WUNTRACED, and WNOHANG unless block.
  virtual pid_t WaitChild(pid_t pid, int* status, bool block);
  virtual int SignalChild(pid_t pid, int signal);  // kill (a negative pid: its group)
  virtual ssize_t ReadLink(const char* path, char* buffer, std::size_t size);  // readlink
};

// The calls in force; the POSIX ones unless a test installed others.
SystemCalls& CurrentSystemCalls();

// Installs calls (nullptr restores the POSIX ones) and returns the previous ones.
SystemCalls* InstallSystemCalls(SystemCalls* calls);

}  // namespace fendro
