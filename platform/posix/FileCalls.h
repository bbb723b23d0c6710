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
