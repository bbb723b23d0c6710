/*
 * Small stateless helpers for paths, file sizes and text.
 */
#include "MUtil.h"

#include "Files.h"
#include "Path.h"

namespace fendro {

std::string IncludeBackslash(const std::string& path) {
  if (path.empty() || path.back() == kPathDelim)
    return path;
  return path + kPathDelim;
}

std::int64_t FileSizeByName(const std::string& fileName) {
  return EntrySize(fileName).value_or(-1);
}

bool IsBlank(std::string_view text) {
  for (const char c : text) {
    // Without the cast, bytes above 127 could be negative where char is signed and pass as blank.
    if (static_cast<unsigned char>(c) > 32)
      return false;
  }
  return true;
}

}  // namespace fendro
