// The POSIX (Linux) side of the directories the dialogs browse.
#include "Directories.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>

#include "Path.h"
#include "SystemCalls.h"

namespace fendro {

namespace {

// Mount point fields escape blanks and a few others as \ooo.
std::string DecodeMountField(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // The bound asks for three characters after the backslash; a shorter tail is copied as it
    // stands. In "/mnt/My\040Disk" the digits 040 are octal for 32, a blank, so the result is
    // "/mnt/My Disk".
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        out += static_cast<char>(std::stoi(digits, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

// Types are matched whole, not by prefix: "fuse.portal" is dropped while "fuse.sshfs" passes. A
// type missing from the set counts as a real file system.
bool IsPseudoFileSystem(const std::string& type) {
  static const std::set<std::string> kPseudo = {
      "proc",       "sysfs",       "cgroup",     "cgroup2",    "devpts",
      "mqueue",     "devtmpfs",    "securityfs", "debugfs",    "tracefs",
      "pstore",     "bpf",         "configfs",   "fusectl",    "hugetlbfs",
      "autofs",     "binfmt_misc", "efivarfs",   "rpc_pipefs", "nsfs",
      "selinuxfs",  "nfsd",        "ramfs",      "squashfs",   "fuse.gvfsd-fuse",
      "fuse.portal"};
  return kPseudo.count(type) > 0;
}

// System areas that hold no user data; removable media under /run/media stay.
bool IsSystemArea(const std::string& mountPoint) {
  for (const char* area : {"/proc", "/sys", "/dev", "/snap"}) {
    if (IsWithin(mountPoint, area))
      return true;
  }
  return IsWithin(mountPoint, "/run") && !IsWithin(mountPoint, "/run/media");
}

// A path whose status cannot be had counts as no directory, so a link with a missing target is
// left out of the subdirectories.
bool IsDirectory(const std::string& path) {
  struct stat info {};
  return CurrentSystemCalls().PathStat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// Reads the mounts as this process sees them and keeps them in the table's order. If the table
// cannot be opened, the loop never runs and the list is empty.
std::vector<TVolume> SystemVolumes() {
  std::vector<TVolume> volumes;
  std::ifstream mounts("/proc/self/mounts");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, mountPoint, type;
    // The fields are split at blanks before the mount point is decoded; decoded first, a mount
    // point with a blank in it would break into two fields.
    if (!(fields >> device >> mountPoint >> type))
      continue;
    mountPoint = DecodeMountField(mountPoint);
    if (IsPseudoFileSystem(type) || IsSystemArea(mountPoint))
      continue;
    // Files bind-mounted into containers (/etc/hosts ...) are no volumes; a mount point that
    // cannot even be examined stays, as a volume that is not ready.
    struct stat info {};
    if (CurrentSystemCalls().PathStat(mountPoint.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
      continue;
    volumes.push_back({mountPoint, {}});
  }
  return volumes;
}

std::string CurrentDirectory() {
  std::string buffer(256, '\0');
  // ERANGE means only that the path did not fit, so the buffer doubles, 256 to 512 and so on.
  // Another error gives an empty string, which CleanDirectory replaces with the root.
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE)
      return {};
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  return buffer;
}

// Works on the text alone and asks the system only for the current directory. From "/home/user",
// the path "../b//./c/" becomes "/home/b/c", and an empty path becomes the current directory.
// Since links are not resolved, ".." removes the name before it even where that name is a link.
std::string CleanDirectory(const std::string& path) {
  std::string absolute = path;
  if (absolute.empty() || absolute[0] != '/') {
    const std::string cwd = CurrentDirectory();
    absolute = (cwd.empty() ? std::string("/") : cwd) + "/" + absolute;
  }
  std::vector<std::string> parts;
  std::istringstream components(absolute);
  std::string part;
  while (std::getline(components, part, '/')) {
    if (part.empty() || part == ".")
      continue;
    if (part == "..") {
      // At the root there is nothing to remove, so "/../a" gives "/a".
      if (!parts.empty())
        parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string clean;
  for (const std::string& p : parts) {
    clean += '/';
    clean += p;
  }
  return clean.empty() ? "/" : clean;
}

TSubdirectories ReadSubdirectories(const std::string& directory) {
  TSubdirectories result;
  const int listed = CurrentSystemCalls().ListDirectory(
      directory.c_str(), [&](const char* name, unsigned char type) {
        const std::string_view text = name;
        if (text.empty() || text == "." || text == "..")
          return;
        // The entry's own type where the file system gives it; a link is followed.
        const bool isDir = type == DT_LNK || type == DT_UNKNOWN
                               ? IsDirectory(ChildPath(directory, text))
                               : type == DT_DIR;
        if (isDir)
          result.Names.emplace_back(text);
      });
  // Names gathered before a failure are dropped, so a result with an error has no partial list.
  // EIO stands in for an errno of 0, which SystemError would turn into kind None, as if nothing
  // had failed.
  if (listed != 0) {
    result.Names.clear();
    result.Error = SystemError(errno != 0 ? errno : EIO);
  }
  return result;
}

bool CanReadDirectory(const std::string& directory) {
  return CurrentSystemCalls().ListDirectory(directory.c_str(), [](const char*, unsigned char) {}) ==
         0;
}

}  // namespace fendro
