#include "Exceptions.h"

#include <cerrno>
#include <cstring>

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

std::string IoErrorMessage(int errorCode, const std::string& path) {
  std::string text = IoErrorMessage(errorCode);
  if (text.rfind("I/O error ", 0) == 0)
    text += std::string(" (") + std::strerror(errorCode) + ")";
  return path.empty() ? text : text + ": " + path;
}

void RaiseInOutError(int errorCode, const std::string& path) {
  throw EInOutError(errorCode, IoErrorMessage(errorCode, path), path);
}

void RaiseRefusal(const char* text, const std::string& path) {
  throw EInOutError(EINVAL, std::string(text) + ": " + path, path);
}

}  // namespace fendro
