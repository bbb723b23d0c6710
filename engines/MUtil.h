// Small helpers shared by the engines and the window: the trailing separator of a directory
// path and a file's size by name. The part-number text is the set's (SplitSetNames).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "SplitSetNames.h"

namespace fendro {

// Appends the platform's separator to a non-empty path that lacks it.
std::string IncludeBackslash(const std::string& path);

// Size in bytes that the entry of that name reports, or -1 when there is none.
std::int64_t FileSizeByName(const std::string& fileName);

// True when the text holds nothing but characters of code 32 and below.
bool IsBlank(std::string_view text);

}  // namespace fendro
