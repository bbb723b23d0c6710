#include "SystemCalls.h"

#include <fcntl.h>
#include <unistd.h>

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
int SystemCalls::Unlink(const char* path) {
  return ::unlink(path);
}
int SystemCalls::MakeDir(const char* path, mode_t mode) {
  return ::mkdir(path, mode);
}
ssize_t SystemCalls::CopyRange(int in, int out, std::size_t count) {
  return ::copy_file_range(in, nullptr, out, nullptr, count, 0);
}
int SystemCalls::Truncate(int fd, off_t length) {
  return ::ftruncate(fd, length);
}

namespace {
SystemCalls posixCalls;
SystemCalls* installed = &posixCalls;
}  // namespace

SystemCalls& CurrentSystemCalls() {
  return *installed;
}

SystemCalls* InstallSystemCalls(SystemCalls* calls) {
  SystemCalls* previous = installed;
  installed = calls ? calls : &posixCalls;
  return previous;
}

}  // namespace fendro
