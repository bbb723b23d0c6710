// Faults made through the POSIX system-call seam beneath the file layer, for the page tests
// that show how a page reports them. POSIX only: the Windows file layer has no such seam.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "SystemCalls.h"

namespace fendro::test {

// Refuses to open one path, as a part without read permission would be.
class TRefusedOpen : public SystemCalls {
 public:
  explicit TRefusedOpen(std::string path) : path_(std::move(path)) {}
  int Open(const char* path, int flags, mode_t mode) override;
  int OpenIn(int directory, const std::string& directoryPath, const char* name, int flags,
             mode_t mode) override;

 private:
  std::string path_;
};

// The real calls, with the descriptor of one file kept while it is open, for the failures
// below.
class TOneFileCalls : public SystemCalls {
 public:
  explicit TOneFileCalls(std::string path) : path_(std::move(path)) {}
  int Open(const char* path, int flags, mode_t mode) override;
  int OpenIn(int directory, const std::string& directoryPath, const char* name, int flags,
             mode_t mode) override;
  int Close(int fd) override;

 protected:
  bool IsTheFile(int fd) const { return fd >= 0 && fd == fd_; }

 private:
  std::string path_;
  int fd_ = -1;
};

// A read of one file fails with EIO; everything else goes to the real calls.
class TFailingReads : public TOneFileCalls {
 public:
  using TOneFileCalls::TOneFileCalls;
  ssize_t Read(int fd, void* buffer, std::size_t count) override;
};

// Every write to one file finds the disk full (ENOSPC), the kernel's copy as well.
class TFullDisk : public TOneFileCalls {
 public:
  using TOneFileCalls::TOneFileCalls;
  ssize_t Write(int fd, const void* buffer, std::size_t count) override;
  ssize_t CopyRange(int in, int out, std::size_t count) override;
};

}  // namespace fendro::test
