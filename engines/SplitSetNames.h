// The names of a split set's parts, both ways: base + "." + the part number's text (at least
// three digits) and back, and which name is a set's first part. Part of the set's module
// (SplitSet*); used by the engines, the window and fendro-cli alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fendro {

// At least three digits: 1 -> "001", 99 -> "099", 1000 -> "1000"; "err" below 0.
std::string PartNumberToStr(std::int32_t n);

// base + "." + the part number's text.
std::string PartFileName(const std::string& base, std::int32_t n);

// The part number that name (without directory) has as a part of the set whose base's
// file name is baseName: "movie.avi.007" -> 7. 0 when it is no canonical part name.
std::int32_t PartNumberOfName(std::string_view name, std::string_view baseName);
// Whether name is baseName + "." + three or more digits, canonical or not ("movie.avi.0007").
bool IsPartLikeName(std::string_view name, std::string_view baseName);

// What the first part of a set is named with: ".001".
inline constexpr std::string_view kFirstPartExtension = ".001";
// The file dialogs' pattern of a first part: "*.001".
inline constexpr std::string_view kFirstPartPattern = "*.001";
static_assert(kFirstPartPattern.substr(1) == kFirstPartExtension);
// Whether path names a set's first part: it ends in ".001", byte for byte.
bool IsFirstPartName(std::string_view path);
// The set's base of a first part's path: the path less its ".001".
std::string BaseOfFirstPart(std::string_view path);

}  // namespace fendro
