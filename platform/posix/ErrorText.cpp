// errno to the texts the user sees.
#include <cerrno>
#include <cstring>

#include "Exceptions.h"

namespace fendro {

bool IsDiskFullError(int errorCode) {
  return errorCode == ENOSPC || errorCode == EDQUOT;
}

bool IsNotFoundError(int errorCode) {
  return errorCode == ENOENT || errorCode == ENOTDIR;
}

std::string SystemErrorText(int errorCode) {
  return std::strerror(errorCode);
}

std::string IoErrorMessage(int errorCode) {
  switch (errorCode) {
    case ENOENT:
    case ENOTDIR:
      return "File not found";
    case EACCES:
    case EPERM:
      return "File access denied";
    case EROFS:
      return "Read-only file system";
    case ENOSPC:
    case EDQUOT:
      return "Disk full";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    default:
      return "I/O error " + std::to_string(errorCode);
  }
}

}  // namespace fendro
