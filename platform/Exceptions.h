// Run-time errors. Every failure of the file layer and the few run-time checks the
// engines make travel as one of these; callers that catch "any run-time error" catch
// Exception, anything else (std::bad_alloc, ...) passes on.
#pragma once

#include <exception>
#include <string>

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

// A failed open, read, write or close; ErrorCode is the operating system's (errno).
class EInOutError : public Exception {
 public:
  EInOutError(int errorCode, std::string message, std::string path = {})
      : Exception(std::move(message)), ErrorCode(errorCode), Path(std::move(path)) {}
  int ErrorCode;
  std::string Path;  // the file concerned; empty when not known
};

// The system's codes the engines name: a volume that cannot be read (no medium, not
// mounted, unreadable root), a disk that has no room left, a file that is not there, and a
// name longer than the file system takes.
#ifdef _WIN32
inline constexpr int kErrorNotReady = 21;      // ERROR_NOT_READY
inline constexpr int kErrorDiskFull = 112;     // ERROR_DISK_FULL
inline constexpr int kErrorNotFound = 2;       // ERROR_FILE_NOT_FOUND
inline constexpr int kErrorNameTooLong = 206;  // ERROR_FILENAME_EXCED_RANGE
#else
inline constexpr int kErrorNotReady = 123;    // ENOMEDIUM
inline constexpr int kErrorDiskFull = 28;     // ENOSPC
inline constexpr int kErrorNotFound = 2;      // ENOENT
inline constexpr int kErrorNameTooLong = 36;  // ENAMETOOLONG
#endif

// The code of a write that found no room (disk or quota full).
bool IsDiskFullError(int errorCode);
// The code of a name that is not there (nor its directory).
bool IsNotFoundError(int errorCode);

// Text for an operating-system error code, as shown to the user.
std::string IoErrorMessage(int errorCode);

// The system's own words for an error code ("Is a directory").
std::string SystemErrorText(int errorCode);

// That text followed by ": " and path; "I/O error %d" also gets the system's reason:
// "File access denied: /media/usb/a.003", "I/O error 21 (Is a directory): out/a.bin".
std::string IoErrorMessage(int errorCode, const std::string& path);

// Throws EInOutError with the text for errorCode.
[[noreturn]] void RaiseInOutError(int errorCode);
// The same for the file at path, named in the text and carried by the error.
[[noreturn]] void RaiseInOutError(int errorCode, const std::string& path);

// What stands at a path is no regular file (a FIFO, socket, device or directory).
inline constexpr char kNotRegularFile[] = "Not a regular file";
// An output would overwrite a file that the run reads.
inline constexpr char kFileBeingRead[] = "Refusing to overwrite a file being read";
// Throws EInOutError (code EINVAL) with text + ": " + path.
[[noreturn]] void RaiseRefusal(const char* text, const std::string& path);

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
