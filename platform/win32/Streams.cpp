// The untyped file on what has no size: a source that may be a pipe or a device, read to
// its end, and standard output written as a stream.
#include "WinApi.h"

#include "Exceptions.h"
#include "FileHandles.h"
#include "Files.h"
#include "WinText.h"

namespace fendro {

using namespace win32;

namespace {

constexpr const char* kStandardInput = "standard input";
constexpr const char* kStandardOutput = "standard output";

// Our own handle of a standard one, so that closing it leaves the program's open.
HANDLE DuplicateStandard(DWORD which) {
  HANDLE own = nullptr;
  const HANDLE process = ::GetCurrentProcess();
  if (!::DuplicateHandle(process, ::GetStdHandle(which), process, &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
    return INVALID_HANDLE_VALUE;
  return own;
}

}  // namespace

void TUntypedFile::OpenSource(const std::string& path) {
  ReleaseQuietly();
  const bool standard = path == "-";
  const std::string shown = standard ? kStandardInput : path;
  const HANDLE h = standard ? ::GetStdHandle(STD_INPUT_HANDLE)
                            : ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, kShareAll,
                                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    RaiseLastError(shown);
  handle_ = h;
  path_ = shown;
  BY_HANDLE_FILE_INFORMATION info{};
  // Standard input as a file may not start at its beginning: a stream all the same.
  const bool regular = IsRegular(h, info);
  stream_ = standard || !regular;
  opened_ = {regular ? IdOf(info) : TFileId{},
             stream_ ? -1
                     : static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) |
                                                 info.nFileSizeLow)};
  StartReading();
}

void TUntypedFile::OpenStandardOutput() {
  ReleaseQuietly();
  const HANDLE h = DuplicateStandard(STD_OUTPUT_HANDLE);
  if (h == INVALID_HANDLE_VALUE)
    RaiseLastError(kStandardOutput);
  StartWritingHandle(h, kStandardOutput);
  stream_ = true;
  opened_ = {};
}

bool TUntypedFile::WaitReadable(std::chrono::milliseconds slice) {
  if (handle_ == nullptr || writing_)
    RaiseInOutError(ERROR_INVALID_HANDLE, path_);
  if (begin_ != end_ || ::GetFileType(AsHandle(handle_)) != FILE_TYPE_PIPE)
    return true;  // a file or a device: a read returns what there is
  DWORD available = 0;
  if (!::PeekNamedPipe(AsHandle(handle_), nullptr, 0, nullptr, &available, nullptr) ||
      available > 0)
    return true;  // bytes, or the writer has gone: the read tells which
  ::Sleep(static_cast<DWORD>(slice.count()));
  return false;
}

int TUntypedFile::ReadSome(void* buffer, int count) {
  if (handle_ == nullptr || writing_)
    RaiseInOutError(ERROR_INVALID_HANDLE, path_);
  if (begin_ == end_) {
    DWORD n = 0;
    if (!::ReadFile(AsHandle(handle_), buffer_.get(), static_cast<DWORD>(kChunkSize), &n,
                    nullptr)) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF)
        RaiseInOutError(static_cast<int>(error), path_);
      n = 0;  // the writer closed its end
    }
    begin_ = 0;
    end_ = n;
    if (n == 0)
      return 0;
  }
  return TakeBuffered(buffer, count);
}

}  // namespace fendro
