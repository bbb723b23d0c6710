/*
 * Words file errors and throws them as EInOutError. Overloads that take a bare system code first
 * map it with SystemError and then share the path of those taking a TFileError. A per-thread slot
 * holds the last error for calls that report failure by result alone.
 */
#include "Exceptions.h"

namespace fendro {

namespace {
thread_local TFileError lastFileError;
}  // namespace

std::string IoErrorMessage(const TFileError& error) {
  switch (error.Kind) {
    // Refusals carry code 0, so their words can only come from the kind.
    case TErrorKind::NotRegularFile:
      return kNotRegularFile;
    case TErrorKind::FileBeingRead:
      return kFileBeingRead;
    default:
      return IoErrorMessage(error.Code);
  }
}

std::string IoErrorMessage(const TFileError& error, const std::string& path) {
  std::string text = IoErrorMessage(error);
  // Only the numbered fallback text gets the system's reason added; a code of 0 has none to give.
  if (error.Code != 0 && text.rfind("I/O error ", 0) == 0)
    text += " (" + SystemErrorText(error.Code) + ")";
  return path.empty() ? text : text + ": " + path;
}

std::string IoErrorMessage(int errorCode, const std::string& path) {
  return IoErrorMessage(SystemError(errorCode), path);
}

void RaiseInOutError(int errorCode) {
  RaiseInOutError(SystemError(errorCode));
}

void RaiseInOutError(const TFileError& error) {
  throw EInOutError(error, IoErrorMessage(error));
}

void RaiseInOutError(int errorCode, const std::string& path) {
  RaiseInOutError(SystemError(errorCode), path);
}

void RaiseInOutError(const TFileError& error, const std::string& path) {
  throw EInOutError(error, IoErrorMessage(error, path), path);
}

void RaiseRefusal(TErrorKind kind, const std::string& path) {
  RaiseInOutError(Refusal(kind), path);
}

TFileError LastFileError() {
  return lastFileError;
}

void SetLastFileError(TFileError error) {
  lastFileError = error;
}

}  // namespace fendro
