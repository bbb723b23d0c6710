// Windows error codes into the one error domain, and its texts as the user sees them.
#include "WinApi.h"

#include <cstring>

#include "Exceptions.h"

#include "WinText.h"

namespace fendro {

// The kind drives decisions and the raw code travels with it, so a code not listed here still
// keeps its number: ERROR_INVALID_HANDLE (6) comes out as {Other, 6}.
TFileError SystemError(int code) {
  TErrorKind kind = TErrorKind::Other;
  switch (code) {
    case ERROR_SUCCESS:
      kind = TErrorKind::None;
      break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      kind = TErrorKind::NotFound;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      kind = TErrorKind::AccessDenied;
      break;
    case ERROR_WRITE_PROTECT:
      kind = TErrorKind::ReadOnly;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      kind = TErrorKind::DiskFull;
      break;
    case ERROR_TOO_MANY_OPEN_FILES:
      kind = TErrorKind::TooManyOpenFiles;
      break;
    case ERROR_FILENAME_EXCED_RANGE:
      kind = TErrorKind::NameTooLong;
      break;
    case ERROR_NOT_READY:
      kind = TErrorKind::NotReady;
      break;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      kind = TErrorKind::NameTaken;
      break;
    case ERROR_DIRECTORY:
      kind = TErrorKind::IsDirectory;
      break;
    default:
      break;
  }
  return {kind, code};
}

// Files.cpp's WriteOut asks this to tell a full disk, where it stops quietly, from failures it
// raises.
bool IsDiskFullError(int errorCode) {
  return errorCode == ERROR_DISK_FULL || errorCode == ERROR_HANDLE_DISK_FULL;
}

bool IsNotFoundError(int errorCode) {
  return errorCode == ERROR_FILE_NOT_FOUND || errorCode == ERROR_PATH_NOT_FOUND;
}

std::string SystemErrorText(int errorCode) {
  // With ALLOCATE_BUFFER the system allocates the text and stores its address through the buffer
  // argument, hence the cast of &text and the LocalFree. IGNORE_INSERTS is needed because no
  // arguments are passed for placeholders such as %1.
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(errorCode), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide = n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
  if (text != nullptr)
    ::LocalFree(text);
  // The system's texts end in a full stop and a line break.
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.' ||
                           wide.back() == L' '))
    wide.pop_back();
  // "Access is denied.\r\n" has become "Access is denied" here, ready to end a longer message. A
  // code the system has no text for gives, say, "code 99999".
  return wide.empty() ? "code " + std::to_string(errorCode) : win32::WideToUtf8(wide);
}

// Takes C runtime errno values, not Win32 codes. The two number ranges overlap: 5 is EIO here but
// ERROR_ACCESS_DENIED to SystemErrorText.
std::string LibraryErrorText(int errnoCode) {
  return std::strerror(errnoCode);
}

// Fixed English wording, whereas SystemErrorText returns the system's own, possibly localized
// text. Codes without a phrase here show their number, as in "I/O error 21".
std::string IoErrorMessage(int errorCode) {
  switch (errorCode) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "File not found";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return "File access denied";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "Disk full";
    case ERROR_TOO_MANY_OPEN_FILES:
      return "Too many open files";
    case ERROR_WRITE_PROTECT:
      return "Read-only file system";
    default:
      return "I/O error " + std::to_string(errorCode);
  }
}

}  // namespace fendro
