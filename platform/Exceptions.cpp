#include "Exceptions.h"

#include <cerrno>

namespace fendro {

void RaiseInOutError(int errorCode) {
  throw EInOutError(errorCode, IoErrorMessage(errorCode));
}

std::string IoErrorMessage(int errorCode, const std::string& path) {
  std::string text = IoErrorMessage(errorCode);
  if (text.rfind("I/O error ", 0) == 0)
    text += " (" + SystemErrorText(errorCode) + ")";
  return path.empty() ? text : text + ": " + path;
}

void RaiseInOutError(int errorCode, const std::string& path) {
  throw EInOutError(errorCode, IoErrorMessage(errorCode, path), path);
}

void RaiseRefusal(const char* text, const std::string& path) {
  throw EInOutError(EINVAL, std::string(text) + ": " + path, path);
}

}  // namespace fendro
