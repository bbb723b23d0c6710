// What the POSIX file layer's two files share: a path's status through the system-call seam,
// a file's identity, and the record of a failed call for LastFileError.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "Exceptions.h"
#include "Files.h"
#include "SystemCalls.h"

namespace fendro::posix {

// Read-ahead advice is given only for a file larger than the kernel's default read-ahead
// (128 KiB): a smaller one is read ahead whole anyway, and the call would be one more per
// part of a set of small parts.
inline void AdviseSequential(SystemCalls& calls, int fd, const struct stat& info) {
  if (info.st_size > 128 * 1024)
    calls.AdviseSequential(fd);  // a hint only: its failure is harmless
}

inline bool StatPath(const std::string& path, struct stat& info) {
  return CurrentSystemCalls().PathStat(path.c_str(), &info) == 0;
}

inline TFileId IdOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// Records errno for LastFileError; false, the result of a failed call.
inline bool Failed() {
  SetLastFileError(SystemError(errno));
  return false;
}

}  // namespace fendro::posix
