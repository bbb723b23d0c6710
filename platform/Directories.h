// Directories as the directory dialogs browse them: the volumes to choose from, the working
// directory, a path made absolute and clean, and the subdirectories of one directory. The
// system calls beneath sit in posix/ and win32/.
#pragma once

#include <string>
#include <vector>

#include "Errors.h"

namespace fendro {

// A volume to choose from: on POSIX a mounted file system, named by its mount point; on
// Windows a drive ("C:\") with its volume label.
struct TVolume {
  std::string Root;
  std::string Label;  // empty when it has none (always on POSIX)
};

// The volumes worth choosing from, in the system's order. On POSIX the mounts of
// /proc/self/mounts less pseudo file systems (proc, sysfs, cgroup, devpts, ...), system areas
// (/proc, /sys, /dev, /run but /run/media) and mounts of single files; on Windows the logical
// drives, also those not ready (their label is then empty).
std::vector<TVolume> SystemVolumes();

// The working directory; empty when it cannot be had.
std::string CurrentDirectory();

// An absolute path without "." and ".." components and without doubled or trailing
// separators (a root keeps its own); a relative or empty path is taken from the working
// directory.
std::string CleanDirectory(const std::string& path);

// A directory's subdirectories, links to directories included, in no order; Error says why
// the directory cannot be read, Ok() when it was.
struct TSubdirectories {
  TFileError Error;
  std::vector<std::string> Names;
};
TSubdirectories ReadSubdirectories(const std::string& directory);

// Whether the directory can be opened for reading its entries.
bool CanReadDirectory(const std::string& directory);

}  // namespace fendro
