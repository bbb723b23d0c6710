// Run-time errors. Every failure of the file layer and the few run-time checks the
// engines make travel as one of these; callers that catch "any run-time error" catch
// Exception, anything else (std::bad_alloc, ...) passes on.
#pragma once

#include <exception>
#include <string>

#include "Errors.h"

namespace fendro {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  // The directory dialog rewrites a drive error's text before showing it.
  void SetMessage(std::string message) { message_ = std::move(message); }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// A failed open, read, write or close, or a refusal of ours to touch a file.
class EInOutError : public Exception {
 public:
  // errorCode: the system's (errno; GetLastError's on Windows).
  EInOutError(int errorCode, std::string message, std::string path = {})
      : EInOutError(SystemError(errorCode), std::move(message), std::move(path)) {}
  EInOutError(TFileError error, std::string message, std::string path = {})
      : Exception(std::move(message)),
        ErrorCode(error.Code),
        Kind(error.Kind),
        Path(std::move(path)) {}
  TFileError Error() const { return {Kind, ErrorCode}; }

  int ErrorCode;  // the system's code; 0 for a refusal of ours
  TErrorKind Kind;
  std::string Path;  // the file concerned; empty when not known
};

// Throws EInOutError with the text for the error.
[[noreturn]] void RaiseInOutError(int errorCode);
[[noreturn]] void RaiseInOutError(const TFileError& error);
// The same for the file at path, named in the text and carried by the error.
[[noreturn]] void RaiseInOutError(int errorCode, const std::string& path);
[[noreturn]] void RaiseInOutError(const TFileError& error, const std::string& path);

// What stands at a path is no regular file (a FIFO, socket, device or directory).
inline constexpr char kNotRegularFile[] = "Not a regular file";
// An output would overwrite a file that the run reads.
inline constexpr char kFileBeingRead[] = "Refusing to overwrite a file being read";
// Throws EInOutError for a refusal of ours (NotRegularFile, FileBeingRead): its words + ": "
// + path.
[[noreturn]] void RaiseRefusal(TErrorKind kind, const std::string& path);

// Memory ran out during a run; the text names the run and its file.
class EOutOfMemory : public Exception {
 public:
  using Exception::Exception;
};

class EIntOverflow : public Exception {
 public:
  EIntOverflow() : Exception("Integer overflow") {}
};

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace fendro
