// File services the engines and dialogs use: existence, size, deletion, one directory
// level, the program's own path, and the untyped file with block transfers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace fendro {

// True only for a regular file (links followed). Directories, FIFOs, sockets and devices
// count as absent: reading one as a part would hang or never end.
bool FileExists(const std::string& path);

// True when a directory of that name exists (links followed).
bool DirectoryExists(const std::string& path);

// Deletes a file; false (errno set) when it could not.
bool DeleteFile(const std::string& path);

// The size that the directory entry reports, or nothing when no entry of that name exists.
std::optional<std::int64_t> EntrySize(const std::string& path);

// Creates one directory level; false (errno set) when it could not.
bool CreateDir(const std::string& path);

// Full path of the running program's executable.
std::string ProgramFileName();

// A file opened for block transfers. Physical I/O is buffered beneath the caller's blocks:
// reads come from a read-ahead buffer, writes are collected and written in large chunks,
// and a block copied from one file to another is copied by the kernel where it can.
// Every failure raises EInOutError. A short count is no failure: a write that meets a full
// disk reports how many of its bytes reached the file.
class TUntypedFile {
 public:
  TUntypedFile();
  ~TUntypedFile();  // closes without raising
  TUntypedFile(const TUntypedFile&) = delete;
  TUntypedFile& operator=(const TUntypedFile&) = delete;

  void OpenRead(const std::string& path);         // read-only
  void Rewrite(const std::string& path);          // create, or truncate when it exists
  std::int64_t Size();                            // size in bytes of the open file
  int BlockRead(void* buffer, int count);         // bytes read, 0 at the end
  int BlockWrite(const void* buffer, int count);  // bytes written
  // What source.BlockRead followed by BlockWrite of the same bytes would do, without the
  // bytes passing through the caller: returns the bytes read, sets written to the bytes that
  // reached this file. The kernel copies file to file where it can, up to `ahead` bytes
  // (at least count) before they are asked for; bytes moved ahead and never asked for are
  // cut off again when the file is closed.
  int BlockCopy(TUntypedFile& source, int count, std::int64_t ahead, int& written);
  void Close();  // flushes pending writes; raises on failure

  // Size of the physical reads and writes: small enough to stay in the processor's cache.
  static constexpr std::size_t kChunkSize = 64 * 1024;
  // Most the kernel is asked to copy file to file at once.
  static constexpr std::int64_t kCopyChunkSize = 16 * 1024 * 1024;

 private:
  void Flush();  // writes out pending bytes; stops quietly at a full disk
  int CopyAhead(TUntypedFile& source, int count, std::int64_t ahead);
  int CopyThroughBuffer(TUntypedFile& source, int count, int& written);
  void CutCopiedAhead();
  void Refill();
  void ReleaseQuietly();

#ifdef _WIN32
  void* handle_ = nullptr;  // the Win32 HANDLE; null when closed
#else
  int fd_ = -1;
#endif
  bool writing_ = false;
  bool diskFull_ = false;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t begin_ = 0;         // reading: next byte to hand out
  std::size_t end_ = 0;           // reading: bytes in the buffer; writing: bytes pending
  std::int64_t copiedAhead_ = 0;  // writing: bytes the kernel copied in, not yet asked for
  bool kernelCopy_ = true;        // writing: until the kernel says it cannot copy for us
};

}  // namespace fendro
