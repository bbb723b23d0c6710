// Windows error codes to the texts the user sees.
#include "WinApi.h"

#include "Exceptions.h"

namespace fendro {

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
    default:
      return "I/O error " + std::to_string(errorCode);
  }
}

}  // namespace fendro
