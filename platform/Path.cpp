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
  if (delim != std::string::npos && delim > dot)
    return {};
  return std::string(path.substr(dot));
}

}  // namespace fendro
