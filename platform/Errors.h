// The one error domain of the engines and the window: what a failed file operation means to
// them. Each platform maps its system's own codes into it (errno on POSIX, GetLastError's on
// Windows, never mixed) and keeps the code for the message, which is worded here.
#pragma once

#include <cstdint>
#include <string>

namespace fendro {

enum class TErrorKind : std::uint8_t {
  None,
  NotFound,  // no such file, nor its directory
  AccessDenied,
  ReadOnly,  // a read-only file system or medium
  DiskFull,  // no room left on the volume, or in the user's quota
  TooManyOpenFiles,
  NameTooLong,
  NotReady,        // a volume that cannot be read: no medium, not mounted
  NameTaken,       // a name that must not be replaced is taken
  IsDirectory,     // a directory where a file must be
  NotRegularFile,  // a refusal of ours: a FIFO, socket, device or directory stands there
  FileBeingRead,   // a refusal of ours: an output would overwrite a file the run reads
  Other,
};

struct TFileError {
  TErrorKind Kind = TErrorKind::None;
  int Code = 0;  // the system's own code; 0 for a refusal of ours

  bool Ok() const { return Kind == TErrorKind::None; }
};

// A code of this system (errno; GetLastError's on Windows) in the domain.
TFileError SystemError(int code);
// A refusal of ours, with no system code.
inline TFileError Refusal(TErrorKind kind) {
  return {kind, 0};
}

// The system's codes the engines and the window raise or test for themselves: a volume that
// cannot be read, a disk that has no room left, a file that is not there, and a name longer
// than the file system takes.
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

// The error as the user reads it: "File not found", "File access denied", "Disk full",
// "Not a regular file", ..., or "I/O error %d" for a code without words of its own.
std::string IoErrorMessage(const TFileError& error);
std::string IoErrorMessage(int errorCode);

// The system's own words for a code ("Is a directory").
std::string SystemErrorText(int errorCode);
// The C library's words for its errno (a failed fflush or fclose of stdout); on POSIX the
// same as SystemErrorText, on Windows the C run-time's, whose codes are not the system's.
std::string LibraryErrorText(int errnoCode);

// That text followed by ": " and path; "I/O error %d" also gets the system's reason:
// "File access denied: /media/usb/a.003", "I/O error 21 (Is a directory): out/a.bin".
std::string IoErrorMessage(const TFileError& error, const std::string& path);
std::string IoErrorMessage(int errorCode, const std::string& path);

// Why the last of the platform's calls that report failure by their result alone
// (DeleteFile, CreateDir, RenameNoReplace, RenameReplacing) failed on this thread.
TFileError LastFileError();
// Records it: the platform's side of those calls.
void SetLastFileError(TFileError error);

}  // namespace fendro
