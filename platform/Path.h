// Path syntax in one place. On POSIX "/" is the separator and the only delimiter of a
// path's last component; a Windows build also treats the drive's ":" as one.
#pragma once

#include <string>
#include <string_view>

namespace fendro {

#ifdef _WIN32
inline constexpr char kPathDelim = '\\';
inline constexpr bool IsPathDelimiter(char c) {
  return c == '\\' || c == ':';
}
// What the file name of a program ends in.
inline constexpr std::string_view kProgramSuffix = ".exe";
#else
inline constexpr char kPathDelim = '/';
inline constexpr bool IsPathDelimiter(char c) {
  return c == '/';
}
inline constexpr std::string_view kProgramSuffix = "";
#endif

// A separator proper: on Windows "/" as well, but not the drive's ":".
inline constexpr bool IsPathSeparator(char c) {
  return c == kPathDelim || c == '/';
}

// A path as the user typed it, in this syntax: on Windows "/" (which the system accepts as
// well) becomes "\", so that the helpers below find its directory; unchanged on POSIX.
std::string NativePath(std::string path);

// Index of the last delimiter, or npos.
std::string::size_type LastDelimiter(std::string_view path);

// Everything after the last delimiter (the whole path when it has none).
std::string ExtractFileName(std::string_view path);

// Everything up to and including the last delimiter; empty when there is none.
std::string ExtractFilePath(std::string_view path);

// The text from the last "." of the last component on, or empty when it has no ".".
std::string ExtractFileExt(std::string_view path);

// Of an absolute, clean path: its root. "/" on POSIX; on Windows the drive ("C:\") or the
// share ("\\server\share\").
std::string RootOf(std::string_view path);

// How a message names a volume by its root: on Windows a drive by its upper-case letter ("A"
// for "a:\"), any other root without its last separator; on POSIX the mount point as it is.
std::string DriveName(std::string_view root);

// Whether the clean path is the clean directory itself or lies beneath it.
bool IsWithin(std::string_view path, std::string_view directory);

// name in directory: the two joined by one separator (the name alone in ""; none after a
// separator or a drive's ":", so that ChildPath(ExtractFilePath(p), ExtractFileName(p)) is p).
std::string ChildPath(std::string_view directory, std::string_view name);

}  // namespace fendro
