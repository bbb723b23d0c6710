// A file read or written at given offsets, without buffering or a shared position, so that
// several threads can each read their own ranges through their own object, and a file can be
// filled in any order. Failures are returned, never raised: a worker thread reports them as
// its result. Each call that can fail returns 0, or else not 0 with the failure in Error().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Errors.h"
#include "Files.h"

namespace fendro {

class TPositionalFile {
 public:
  TPositionalFile() = default;
  ~TPositionalFile();
  TPositionalFile(const TPositionalFile&) = delete;
  TPositionalFile& operator=(const TPositionalFile&) = delete;

  // Opens for reading, read sequentially; other programs may go on writing, renaming or
  // deleting the file. Only a regular file opens (anything else is NotRegularFile), and the
  // open never waits: a FIFO put in a part's place cannot hold it.
  int Open(const std::string& path);
  // The same for the entry name of directory.
  int Open(const TDirectoryHandle& directory, std::string_view name);
  // The same, for a file not looked at yet: it is opened only when a regular file stands
  // there, so that nothing else is opened at all (a device acts on its open).
  int OpenRegular(const std::string& path);
  int OpenRegular(const TDirectoryHandle& directory, std::string_view name);
  // Reads up to count bytes at offset: the bytes read (0 at the end), or -1.
  std::int64_t ReadAt(void* buffer, std::size_t count, std::int64_t offset);
  // Opens a regular file that exists (a temporary file the caller created) for writing,
  // never through a link.
  int OpenWrite(const std::string& path);
  // Writes all count bytes at offset, extending the file as needed (a full disk fails).
  int WriteAt(const void* buffer, std::size_t count, std::int64_t offset);
  // The written data on the device.
  int Sync();
  const TFileError& Error() const { return error_; }
  // The last failure in the user's words: "File not found", "Not a regular file", ...
  std::string ErrorText() const;
  // What the open found: the file's identity and its size then.
  const TFileInfo& Info() const { return info_; }

 private:
#ifdef _WIN32
  void* handle_ = nullptr;  // the Win32 HANDLE; null when closed
#else
  int fd_ = -1;
#endif
#ifndef _WIN32
  // Takes fd (-1 when the open failed, errno set) as the file opened for reading.
  int Opened(int fd);
#endif
  // Records the failure; what the failing call returns.
  int Fail(TFileError error) {
    error_ = error;
    return error.Code != 0 ? error.Code : -1;
  }
  int FailWithCode(int code) {
    return Fail(SystemError(code));
  }

  TFileError error_;
  TFileInfo info_;
};

}  // namespace fendro
