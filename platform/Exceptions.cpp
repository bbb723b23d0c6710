#include "Exceptions.h"

#include <cerrno>

namespace fendro {

bool IsDiskFullError(int errorCode) {
  return errorCode == ENOSPC || errorCode == EDQUOT;
}

std::string IoErrorMessage(int errorCode) {
  switch (errorCode) {
    case ENOENT:
    case ENOTDIR:
      return "File not found";
    case EACCES:
    case EPERM:
    case EROFS:
      return "File access denied";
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

void RaiseInOutError(int errorCode) {
  throw EInOutError(errorCode, IoErrorMessage(errorCode));
}

void RaiseInOutError(int errorCode, const std::string& path) {
  throw EInOutError(errorCode, IoErrorMessage(errorCode), path);
}

}  // namespace fendro
