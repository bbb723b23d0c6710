// errno into the one error domain, and its texts as the user sees them.
#include <cerrno>
#include <cstring>

#include "Exceptions.h"

namespace fendro {

// The kind groups codes the program treats alike, while the original code is kept beside it. A
// code not listed becomes Other, so its number is still there to report.
TFileError SystemError(int code) {
  TErrorKind kind = TErrorKind::Other;
  switch (code) {
    case 0:
      kind = TErrorKind::None;
      break;
    case ENOENT:
    // ENOTDIR arises when a file stands where the path needs a directory, as in "a.txt/b", so
    // nothing can exist at that path either.
    case ENOTDIR:
      kind = TErrorKind::NotFound;
      break;
    case EACCES:
    case EPERM:
      kind = TErrorKind::AccessDenied;
      break;
    case EROFS:
      kind = TErrorKind::ReadOnly;
      break;
    case ENOSPC:
    case EDQUOT:
      kind = TErrorKind::DiskFull;
      break;
    case EMFILE:
    case ENFILE:
      kind = TErrorKind::TooManyOpenFiles;
      break;
    case ENAMETOOLONG:
      kind = TErrorKind::NameTooLong;
      break;
    case ENOMEDIUM:
      kind = TErrorKind::NotReady;
      break;
    case EEXIST:
    case ENOTEMPTY:
      kind = TErrorKind::NameTaken;
      break;
    case EISDIR:
      kind = TErrorKind::IsDirectory;
      break;
    default:
      break;
  }
  return {kind, code};
}

// Holds the same pair as DiskFull in SystemError; a code added to one belongs in the other too.
bool IsDiskFullError(int errorCode) {
  return errorCode == ENOSPC || errorCode == EDQUOT;
}

bool IsNotFoundError(int errorCode) {
  return errorCode == ENOENT || errorCode == ENOTDIR;
}

// strerror may hand out a buffer that a later call overwrites; returning a string copies the text
// at once.
std::string SystemErrorText(int errorCode) {
  return std::strerror(errorCode);
}

std::string LibraryErrorText(int errnoCode) {
  return SystemErrorText(errnoCode);
}

// Covers fewer codes than SystemError: EEXIST has a kind there but here falls through to its
// number. EIO, 5 on Linux, reads "I/O error 5".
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
