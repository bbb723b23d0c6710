// System calls that fail the nth call of one kind with a chosen error, count every call
// and remember which path each one worked on. Only the calls of the thread that made them
// are counted and failed: the digest threads' calls, in no fixed order, pass through.
#pragma once

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "SystemCalls.h"

namespace fendro::test {

enum class Call {
  Open,
  Read,
  Write,
  Close,
  FileStat,
  PathStat,
  Unlink,
  CopyRange,
  Truncate,
  Sync,
  Rename
};

const char* CallName(Call kind);

class FaultyCalls : public SystemCalls {
 public:
  // nth == 0 only counts.
  explicit FaultyCalls(Call kind = Call::Open, int nth = 0, int error = 0)
      : kind_(kind), nth_(nth), error_(error) {}

  int Count(Call kind) const;
  // The path that the nth call of that kind (1-based) worked on.
  std::string PathOf(Call kind, int nth) const;
  bool Fired() const { return fired_; }

  // Sizes that PathStat reports instead of the real ones.
  std::map<std::string, off_t> reportedSizes;
  // False: the kernel cannot copy between files (EXDEV, not counted), so copies go through
  // the buffers with Read and Write.
  bool kernelCopy = true;

  int Open(const char* path, int flags, mode_t mode) override;
  // An Open of the whole path: counted, failed and named as one.
  int OpenIn(int directory, const std::string& directoryPath, const char* name, int flags,
             mode_t mode) override;
  // A PathStat of the whole path.
  int StatIn(int directory, const std::string& directoryPath, const char* name,
             struct stat* info) override;
  ssize_t Read(int fd, void* buffer, std::size_t count) override;
  ssize_t Write(int fd, const void* buffer, std::size_t count) override;
  int Close(int fd) override;
  int FileStat(int fd, struct stat* info) override;
  int PathStat(const char* path, struct stat* info) override;
  // As many PathStat calls, one per name.
  void StatEach(const std::string& directory, const std::vector<std::string>& names,
                const StatVisitor& visit) override;
  int Unlink(const char* path) override;
  ssize_t CopyRange(int in, int out, std::size_t count) override;
  int Truncate(int fd, off_t length) override;
  int Sync(int fd) override;
  int Rename(const char* from, const char* to, bool noReplace) override;

 private:
  // Records the call; true when it is the one to fail (errno is then set).
  bool Fail(Call kind, const std::string& path);
  std::string PathOfFd(int fd) const;
  bool Foreign() const { return std::this_thread::get_id() != owner_; }

  Call kind_;
  int nth_;
  int error_;
  bool fired_ = false;
  const std::thread::id owner_ = std::this_thread::get_id();
  std::map<Call, std::vector<std::string>> calls_;
  std::map<int, std::string> fdPaths_;
};

// Installs calls for one scope and restores the POSIX ones after it.
class ScopedCalls {
 public:
  explicit ScopedCalls(SystemCalls& calls) { InstallSystemCalls(&calls); }
  ~ScopedCalls() { InstallSystemCalls(nullptr); }
  ScopedCalls(const ScopedCalls&) = delete;
  ScopedCalls& operator=(const ScopedCalls&) = delete;
};

}  // namespace fendro::test
