// The POSIX file layer's entries by name: what stands at a path, a directory's entries, the
// renames, the lock file of a set. The open files themselves are in Files.cpp.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "Exceptions.h"
#include "FileCalls.h"
#include "Files.h"
#include "FilesShared.h"
#include "SystemCalls.h"

namespace fendro {

// The helpers of this side of the file layer.
using namespace posix;

bool FileExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && StatPath(path, info) && S_ISREG(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && StatPath(path, info) && S_ISDIR(info.st_mode);
}

bool DeleteFile(const std::string& path) {
  return CurrentSystemCalls().Unlink(path.c_str()) == 0 || Failed();
}

std::optional<std::int64_t> EntrySize(const std::string& path) {
  struct stat info {};
  if (path.empty() || !StatPath(path, info))
    return std::nullopt;
  return static_cast<std::int64_t>(info.st_size);
}

bool CreateDir(const std::string& path) {
  return CurrentSystemCalls().MakeDir(path.c_str(), 0777) == 0 || Failed();
}

TEntryKind EntryKindOf(const std::string& path) {
  struct stat info {};
  if (path.empty() || CurrentSystemCalls().LinkStat(path.c_str(), &info) != 0)
    return TEntryKind::None;
  if (S_ISLNK(info.st_mode))
    return TEntryKind::Link;
  return S_ISREG(info.st_mode) ? TEntryKind::File : TEntryKind::Other;
}

namespace {

// The status of the regular file at path, a link not followed.
bool RegularEntryStat(const std::string& path, struct stat& info) {
  return !path.empty() && CurrentSystemCalls().LinkStat(path.c_str(), &info) == 0 &&
         S_ISREG(info.st_mode);
}

}  // namespace

std::optional<TFileId> FileIdOf(const std::string& path) {
  struct stat info {};
  if (!RegularEntryStat(path, info))
    return std::nullopt;
  return IdOf(info);
}

std::optional<TFileVersion> FileVersionOf(const std::string& path) {
  struct stat info {};
  if (!RegularEntryStat(path, info))
    return std::nullopt;
  return TFileVersion{
      IdOf(info), static_cast<std::int64_t>(info.st_size),
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

std::vector<TDirectoryEntry> DirectoryEntries(const std::string& directory) {
  std::vector<TDirectoryEntry> entries;
  const std::string prefix =
      directory.empty() || directory.back() == '/' ? directory : directory + "/";
  CurrentSystemCalls().ListDirectory(directory.empty() ? "." : directory.c_str(),
                                     [&](const char* name, unsigned char type) {
                                       const std::string_view text = name;
                                       if (text == "." || text == "..")
                                         return;
                                       TEntryKind kind = TEntryKind::Other;
                                       switch (type) {
                                         case DT_REG:
                                           kind = TEntryKind::File;
                                           break;
                                         case DT_LNK:
                                           kind = TEntryKind::Link;
                                           break;
                                         case DT_UNKNOWN:
                                           kind = EntryKindOf(prefix + name);
                                           break;
                                         default:
                                           break;
                                       }
                                       entries.push_back({std::string(text), kind});
                                     });
  return entries;
}

TDirectoryHandle::TDirectoryHandle(std::string directory) : path_(std::move(directory)) {
  // Not held, its files open by path: what that finds is the same.
  fd_ = CurrentSystemCalls().OpenDirectory(path_.empty() ? "." : path_.c_str());
}

TDirectoryHandle::~TDirectoryHandle() {
  if (fd_ >= 0)
    CurrentSystemCalls().CloseDirectory(fd_);
}

std::optional<TFileInfo> RegularFileInfo(const std::string& path) {
  struct stat info {};
  if (path.empty() || !StatPath(path, info) || !S_ISREG(info.st_mode))
    return std::nullopt;
  return TFileInfo{IdOf(info), static_cast<std::int64_t>(info.st_size)};
}

std::vector<std::optional<TFileInfo>> RegularFileInfos(const std::string& directory,
                                                       const std::vector<std::string>& names) {
  std::vector<std::optional<TFileInfo>> infos(names.size());
  const std::string prefix =
      directory.empty() || directory.back() == '/' ? directory : directory + "/";
  CurrentSystemCalls().StatEach(prefix, names, [&](std::size_t i, const struct stat* info) {
    if (info != nullptr && S_ISREG(info->st_mode))
      infos[i] = TFileInfo{IdOf(*info), static_cast<std::int64_t>(info->st_size)};
  });
  return infos;
}

bool NameFits(std::string_view fileName) {
  return fileName.size() <= NAME_MAX;
}

TLockFile::~TLockFile() {
  Release();
}

TLockFile::TState TLockFile::Acquire(const std::string& target) {
  Release();
  SystemCalls& calls = CurrentSystemCalls();
  const std::string path = LockFileName(target);
  // A holder deletes the file as it lets go: a lock taken on a file deleted meanwhile guards
  // nothing, so the file locked must still be the one of that name.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int fd =
        calls.Open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
      return TState::Unavailable;
    if (calls.Lock(fd) != 0) {
      const int error = errno;
      calls.Close(fd);
      return error == EWOULDBLOCK ? TState::Busy : TState::Unavailable;
    }
    struct stat held {};
    struct stat named {};
    if (calls.FileStat(fd, &held) == 0 && calls.LinkStat(path.c_str(), &named) == 0 &&
        IdOf(held) == IdOf(named) && S_ISREG(held.st_mode)) {
      fd_ = fd;
      path_ = path;
      return TState::Locked;
    }
    calls.Close(fd);
  }
  return TState::Unavailable;
}

void TLockFile::Release() {
  if (fd_ < 0)
    return;
  SystemCalls& calls = CurrentSystemCalls();
  // Deleted while still held, so that no one locks it in between; not when the name is
  // known to be another's file now (ours was deleted, and a new run made its own).
  struct stat held {};
  struct stat named {};
  const bool another = calls.FileStat(fd_, &held) == 0 &&
                       calls.LinkStat(path_.c_str(), &named) == 0 && IdOf(held) != IdOf(named);
  if (!another)
    calls.Unlink(path_.c_str());
  calls.Close(fd_);
  fd_ = -1;
  path_.clear();
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
  return CurrentSystemCalls().Rename(from.c_str(), to.c_str(), true) == 0 || Failed();
}

bool RenameReplacing(const std::string& from, const std::string& to) {
  return CurrentSystemCalls().Rename(from.c_str(), to.c_str(), false) == 0 || Failed();
}

std::string ProgramFileName() {
  char buffer[PATH_MAX];
  const ssize_t n = CurrentSystemCalls().ReadLink("/proc/self/exe", buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace fendro
