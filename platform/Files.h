// File services the engines and dialogs use: existence, size, deletion, one directory
// level, the program's own path, and the untyped file with block transfers.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fendro {

class TUntypedFile;

// True only for a regular file (links followed). Directories, FIFOs, sockets and devices
// count as absent: reading one as a part would hang or never end.
bool FileExists(const std::string& path);

// True when a directory of that name exists (links followed).
bool DirectoryExists(const std::string& path);

// Deletes a file; false (errno set: the system's code, as RaiseInOutError takes it) when it
// could not.
bool DeleteFile(const std::string& path);

// The size that the directory entry reports, or nothing when no entry of that name exists.
std::optional<std::int64_t> EntrySize(const std::string& path);

// Creates one directory level; false (errno set) when it could not.
bool CreateDir(const std::string& path);

// What a directory entry is, a symbolic link not followed.
enum class TEntryKind { None, File, Link, Other };  // Other: directory, FIFO, socket, device
TEntryKind EntryKindOf(const std::string& path);

// Which file an entry is (device and inode): hard links to one file have the same.
struct TFileId {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  bool operator==(const TFileId&) const = default;
};
// The identity of the regular file at path, a link not followed; nothing for anything else.
std::optional<TFileId> FileIdOf(const std::string& path);

// Which file, and which contents as far as the system tells without reading them: a file
// deleted and another created in its place may get the same identity (the inode reused),
// and a file rewritten in place keeps it, but either changes the size or the time of the
// last write.
struct TFileVersion {
  TFileId Id;
  std::int64_t Size = 0;
  std::int64_t Modified = 0;  // in the system's units (POSIX 1 ns, Windows 100 ns): compared only
  bool operator==(const TFileVersion&) const = default;
};
// The version of the regular file at path, a link not followed; nothing for anything else.
std::optional<TFileVersion> FileVersionOf(const std::string& path);

// Names of a directory's entries ("" is the current directory), without "." and "..";
// empty when it cannot be read.
std::vector<std::string> DirectoryNames(const std::string& directory);

// One entry of a directory: its name and what it is, a symbolic link not followed.
struct TDirectoryEntry {
  std::string Name;
  TEntryKind Kind = TEntryKind::None;
};
// The entries of a directory, as DirectoryNames, with their kinds: one read of the
// directory, and a query of an entry only where the listing does not tell its kind.
std::vector<TDirectoryEntry> DirectoryEntries(const std::string& directory);

// What a regular file is and how large, links followed.
struct TFileInfo {
  TFileId Id;
  std::int64_t Size = 0;
};
// Nothing for anything but a regular file, or when path cannot be queried.
std::optional<TFileInfo> RegularFileInfo(const std::string& path);
// RegularFileInfo of each of names (entries of directory), in their order; the names looked
// up within the directory, not each from the root again.
std::vector<std::optional<TFileInfo>> RegularFileInfos(const std::string& directory,
                                                       const std::vector<std::string>& names);

// A directory held open, so that the files in it are opened by name within it instead of
// each through its whole path again: what counts for a set of many small parts. Where the
// directory cannot be held (or on a system without that), its files open by path, with the
// same results.
class TDirectoryHandle {
 public:
  // directory: "" for the current one, else ending in the path delimiter.
  explicit TDirectoryHandle(std::string directory);
  ~TDirectoryHandle();
  TDirectoryHandle(const TDirectoryHandle&) = delete;
  TDirectoryHandle& operator=(const TDirectoryHandle&) = delete;

  const std::string& Path() const { return path_; }
  // The name of path within this directory, when it is an entry of it; empty otherwise.
  std::string_view NameOf(std::string_view path) const;

 private:
  friend class TUntypedFile;
  friend class TPositionalFile;
  std::string path_;
#ifndef _WIN32
  int fd_ = -1;
#endif
};

// Whether a file name (one component, no directory) is short enough for the file system:
// NAME_MAX bytes on POSIX, 255 UTF-16 units on Windows.
bool NameFits(std::string_view fileName);
// Raises EInOutError, naming path, when its last component does not fit.
void CheckNameFits(const std::string& path);

// Refuses with EInOutError, before anything is deleted or written, what an output may not
// replace: a directory, FIFO, socket or device in the way, or the very file that `reading`
// has open (hard links included). Nothing there, a regular file or a link (replaced when
// the output is created, its target untouched) passes.
void CheckOutputPath(const std::string& path, const TUntypedFile* reading = nullptr);

// Renames without replacing: false, errno EEXIST, when the name is taken.
bool RenameNoReplace(const std::string& from, const std::string& to);
// Renames over whatever entry the name holds; a link is replaced, never followed.
bool RenameReplacing(const std::string& from, const std::string& to);

// Full path of the running program's executable.
std::string ProgramFileName();

// An advisory lock on a hidden lock file beside target (".NAME.fendro-lock"), which other
// programs that take it too (another Fendro) see, and the file system keeps for no longer
// than the process lives. The file is deleted when the lock is released.
class TLockFile {
 public:
  enum class TState { Locked, Busy, Unavailable };

  TLockFile() = default;
  ~TLockFile();  // releases
  TLockFile(const TLockFile&) = delete;
  TLockFile& operator=(const TLockFile&) = delete;

  // Takes the lock without waiting: Busy when another holder has it, Unavailable when no
  // lock file can be made there (a read-only medium, a directory not ours).
  TState Acquire(const std::string& target);
  const std::string& Path() const { return path_; }
  void Release();

 private:
#ifdef _WIN32
  void* handle_ = nullptr;  // the Win32 HANDLE; null when not held
#else
  int fd_ = -1;
#endif
  std::string path_;
};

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

  // Read-only, never blocking (a FIFO cannot hold the open); only a regular file opens.
  void OpenRead(const std::string& path);
  // Read-only, in one open (a FIFO's writer may come and go meanwhile): a regular file as
  // OpenRead opens it; anything else that reads but is no directory (a pipe, a FIFO, a
  // character device) as a stream read to its end, and "-", standard input, as a stream
  // always. A stream's size is unknown (Opened().Size is -1); the open never blocks, and
  // neither does a read that follows WaitReadable's true.
  void OpenSource(const std::string& path);
  // Standard output, for writing a stream of bytes (closing leaves the program's own
  // standard output open).
  void OpenStandardOutput();
  bool IsStream() const { return stream_; }
  // Whether a read now would find bytes or the end: true at once when bytes are buffered,
  // else waits at most slice for the source.
  bool WaitReadable(std::chrono::milliseconds slice);
  // Up to count bytes, from the buffer or one read of the source: 0 at its end, -1 when it
  // has nothing yet (wait again).
  int ReadSome(void* buffer, int count);
  // The same for the entry name of directory.
  void OpenRead(const TDirectoryHandle& directory, const std::string& name);
  // Create, or truncate a regular file that exists. Never writes through a link (a link in
  // the way is replaced) nor into anything but a regular file, and never blocks.
  void Rewrite(const std::string& path);
  // An existing regular file (a link is not followed), cut to `at` bytes and written on
  // from there.
  void OpenAppend(const std::string& path, std::int64_t at);
  // The same, refusing the file that `reading` has open.
  void Rewrite(const std::string& path, const TUntypedFile& reading);
  // Creates a new hidden file beside target, named to say what it is
  // (".NAME.fendro-partial-XXXXXX", NAME shortened where the whole would not fit a name),
  // to be renamed to target when complete.
  void CreateTemporary(const std::string& target);
  const std::string& Path() const { return path_; }
#ifdef _WIN32
  bool IsOpen() const {
    return handle_ != nullptr;
  }
#else
  bool IsOpen() const {
    return fd_ >= 0;
  }
#endif
  TFileId Id() const;  // of the open file
  // Identity and size of the file as it was opened for reading or created (size 0).
  const TFileInfo& Opened() const {
    return opened_;
  }
  std::int64_t Size();                            // size in bytes of the open file
  int BlockRead(void* buffer, int count);         // bytes read, 0 at the end
  int BlockWrite(const void* buffer, int count);  // bytes written
  // What source.BlockRead followed by BlockWrite of the same bytes would do, without the
  // bytes passing through the caller: returns the bytes read, sets written to the bytes that
  // reached this file. The kernel copies file to file where it can, up to `ahead` bytes (at
  // least count) before they are asked for, once count or ahead reaches kLeastKernelCopy;
  // bytes moved ahead and never asked for are cut off again when the file is closed.
  int BlockCopy(TUntypedFile& source, int count, std::int64_t ahead, int& written);
  void Close();  // flushes pending writes; raises on failure
  // Close, with the data on the device first: a crash after a rename that follows cannot
  // leave the name on an empty or short file.
  void CloseSynced();

  // Size of the physical reads and writes: small enough to stay in the processor's cache.
  static constexpr std::size_t kChunkSize = 64 * 1024;
  // The buffer asked for a pipe that a stream is read from (the most an unprivileged
  // process may ask for by default).
  static constexpr int kPipeBytes = 1024 * 1024;
  // Most the kernel is asked to copy file to file at once.
  static constexpr std::int64_t kCopyChunkSize = 16 * 1024 * 1024;
  // A copy of fewer bytes goes through the buffer, not the kernel: XFS shares the extents the
  // kernel copies, and for a small copy that costs more than the bytes (2 GiB in 16 KiB parts
  // on XFS: 3.5 s by the kernel, 2.9 s through the buffer; in 20 KiB parts 3.5 s and 4.4 s).
  static constexpr std::int64_t kLeastKernelCopy = 20 * 1024;
  // How much of a file to be synced is written before its writeback is started.
  static constexpr std::int64_t kWriteBackChunk = 4 * 1024 * 1024;

 private:
  friend void CheckOutputPath(const std::string& path, const TUntypedFile* reading);
#ifdef _WIN32
  friend bool IsBeingRead(const TUntypedFile* reading,
                          const struct _BY_HANDLE_FILE_INFORMATION& info);
#endif
  void Flush();  // writes out pending bytes; stops quietly at a full disk
  int CopyAhead(TUntypedFile& source, int count, std::int64_t ahead);
#ifndef _WIN32
  // Writes size bytes as far as the disk takes them (diskFull_ set where it stops): the
  // bytes written; error is the errno of any other failure, 0 if none.
  std::size_t WriteOut(const unsigned char* bytes, std::size_t size, int& error);
  void WriteAheadFromBuffer(TUntypedFile& source, std::int64_t ahead);
#endif
  int CopyThroughBuffer(TUntypedFile& source, int count, int& written);
  void CutCopiedAhead();
  void Refill();
  int ReadBuffered(void* buffer, int count);  // from the read-ahead buffer, refilled as needed
  int TakeBuffered(void* buffer, int count);  // what the read-ahead buffer holds, up to count
  void StartReading();                        // the state of a file just opened for reading
  void ReleaseQuietly();
#ifndef _WIN32
  // Takes fd (-1 when the open failed, errno set) as the file opened for reading from path.
  void OpenedRead(int fd, const std::string& path);
#endif
  void Wrote(std::int64_t n);
  void Create(const std::string& path, const TUntypedFile* reading);
#ifdef _WIN32
  void StartWritingHandle(void* handle, const std::string& path);
#else
  void StartWriting(int fd, const std::string& path);
#endif
  void CloseFile(bool sync);

#ifdef _WIN32
  void* handle_ = nullptr;  // the Win32 HANDLE; null when closed
#else
  int fd_ = -1;
#endif
  std::string path_;  // named in every error
  TFileInfo opened_;  // reading: what the open found
  bool writing_ = false;
  bool stream_ = false;  // reading a pipe, FIFO or device; writing standard output
  bool diskFull_ = false;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t begin_ = 0;         // reading: next byte to hand out
  std::size_t end_ = 0;           // reading: bytes in the buffer; writing: bytes pending
  std::int64_t copiedAhead_ = 0;  // writing: bytes moved in ahead, not yet asked for
  bool fresh_ = false;            // writing: no block has been written or copied yet
  bool kernelCopy_ = true;        // writing: until the kernel says it cannot copy for us
  bool syncAtClose_ = false;      // writing: a temporary file, synced before its rename
  std::int64_t unsynced_ = 0;     // writing: bytes written since writeback was last started
  std::int64_t writtenBack_ = 0;  // writing: bytes whose writeback has been started
};

}  // namespace fendro
