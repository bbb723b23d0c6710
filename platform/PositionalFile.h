// A file read at given offsets, without buffering or a shared position, so that several
// threads can each read their own ranges through their own object. Failures are returned,
// never raised: a worker thread reports them as its result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Files.h"

namespace fendro {

class TPositionalFile {
 public:
  TPositionalFile() = default;
  ~TPositionalFile();
  TPositionalFile(const TPositionalFile&) = delete;
  TPositionalFile& operator=(const TPositionalFile&) = delete;

  // Opens a regular file for reading, read sequentially, without ever waiting in the open
  // (a FIFO put in a part's place cannot hold it); other programs may go on writing,
  // renaming or deleting the file. Empty on success, else why not, in the user's words
  // ("File not found", "Not a regular file").
  std::string Open(const std::string& path);
  // What the open found: the file's identity and its size then.
  const TFileInfo& Info() const { return info_; }
  // Reads up to count bytes at offset: the bytes read (0 at the end), or -1 with the code
  // in Error().
  std::int64_t ReadAt(void* buffer, std::size_t count, std::int64_t offset);
  int Error() const { return error_; }

 private:
#ifdef _WIN32
  void* handle_ = nullptr;  // the Win32 HANDLE; null when closed
#else
  int fd_ = -1;
#endif
  TFileInfo info_;
  int error_ = 0;
};

}  // namespace fendro
