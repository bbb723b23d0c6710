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

 private:
  std::string path_;
};

// A read of one file fails with EIO; everything else goes to the real calls.
class TFailingReads : public SystemCalls {
 public:
  explicit TFailingReads(std::string path) : path_(std::move(path)) {}
  int Open(const char* path, int flags, mode_t mode) override;
  ssize_t Read(int fd, void* buffer, std::size_t count) override;
  int Close(int fd) override;

 private:
  std::string path_;
  int failing_ = -1;
};

}  // namespace fendro::test
