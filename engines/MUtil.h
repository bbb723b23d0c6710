// Small helpers shared by the engines and the window: part-number text, the trailing
// separator of a directory path, and a file's size by name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fendro {

// At least three digits: 1 -> "001", 99 -> "099", 1000 -> "1000"; "err" below 0.
std::string PartNumberToStr(std::int32_t n);

// Appends the platform's separator to a non-empty path that lacks it.
std::string IncludeBackslash(const std::string& path);

// Size in bytes that the entry of that name reports, or -1 when there is none.
std::int64_t FileSizeByName(const std::string& fileName);

// True when the text holds nothing but characters of code 32 and below.
bool IsBlank(std::string_view text);

}  // namespace fendro
