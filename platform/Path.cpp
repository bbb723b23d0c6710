/*
 * Splits, joins and compares paths purely as text, without asking the file system. The Extract
 * functions all cut at the position LastDelimiter finds, so on Windows a path with "/" has to pass
 * through NativePath first.
 */
#include "Path.h"

namespace fendro {

std::string NativePath(std::string path) {
  if constexpr (kPathDelim != '/') {
    for (char& c : path) {
      if (c == '/')
        c = kPathDelim;
    }
  }
  return path;
}

std::string::size_type LastDelimiter(std::string_view path) {
  // Counting i one above the index lets the unsigned loop end at 0 without wrapping; an empty path
  // skips it.
  for (auto i = path.size(); i > 0; --i) {
    if (IsPathDelimiter(path[i - 1]))
      return i - 1;
  }
  return std::string::npos;
}

std::string ExtractFileName(std::string_view path) {
  const auto pos = LastDelimiter(path);
  return std::string(pos == std::string::npos ? path : path.substr(pos + 1));
}

std::string ExtractFilePath(std::string_view path) {
  const auto pos = LastDelimiter(path);
  return pos == std::string::npos ? std::string() : std::string(path.substr(0, pos + 1));
}

std::string ExtractFileExt(std::string_view path) {
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos)
    return {};
  const auto delim = LastDelimiter(path);
  // A dot before the last delimiter belongs to a directory: in "dir.d/file" the dot is at 3 and
  // the delimiter at 5, so there is no extension.
  if (delim != std::string::npos && delim > dot)
    return {};
  return std::string(path.substr(dot));
}

std::string RootOf(std::string_view path) {
#ifdef _WIN32
  if (path.size() >= 2 && path[1] == ':')
    return std::string(path.substr(0, 2)) + kPathDelim;
  if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
    // \\server\share\: the separator after the share ends the root.
    std::size_t separators = 2;
    // The two leading separators are already counted; the third ends the server and the fourth the
    // share.
    for (std::size_t i = 2; i < path.size(); ++i) {
      if (IsPathSeparator(path[i]) && ++separators == 4)
        return std::string(path.substr(0, i + 1));
    }
    return std::string(path) + kPathDelim;
  }
  return {};
#else
  return !path.empty() && path[0] == '/' ? std::string(1, '/') : std::string();
#endif
}

std::string DriveName(std::string_view root) {
#ifdef _WIN32
  const bool drive = root.size() >= 2 && root.size() <= 3 && root[1] == ':' &&
                     (root.size() == 2 || IsPathSeparator(root[2]));
  if (drive && root[0] >= 'a' && root[0] <= 'z')
    return std::string(1, static_cast<char>(root[0] - 'a' + 'A'));
  if (drive)
    return std::string(root.substr(0, 1));
  // The size test keeps a root that is a single separator from becoming empty.
  if (root.size() > 1 && IsPathSeparator(root.back()))
    root.remove_suffix(1);
#endif
  return std::string(root);
}

bool IsWithin(std::string_view path, std::string_view directory) {
  if (directory.empty() || !path.starts_with(directory))
    return false;
  // The prefix must end at a component boundary: "/a/bc" is not within "/a/b", as "c" follows the
  // prefix. Testing equal sizes first keeps the last index in range.
  return path.size() == directory.size() || IsPathSeparator(directory.back()) ||
         IsPathSeparator(path[directory.size()]);
}

std::string ChildPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  // Both tests count on Windows, where "/" is only a separator and ":" only a delimiter.
  if (!path.empty() && !IsPathSeparator(path.back()) && !IsPathDelimiter(path.back()))
    path += kPathDelim;
  path += name;
  return path;
}

}  // namespace fendro
