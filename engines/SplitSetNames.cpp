#include "SplitSetNames.h"

#include <limits>

namespace fendro {

namespace {

// The digits after base + "." of a name of the set, three or more; empty when it is not one.
std::string_view NumberText(std::string_view name, std::string_view baseName) {
  if (name.size() < baseName.size() + 4 || name.substr(0, baseName.size()) != baseName ||
      name[baseName.size()] != '.')
    return {};
  const std::string_view digits = name.substr(baseName.size() + 1);
  for (const char c : digits) {
    if (c < '0' || c > '9')
      return {};
  }
  return digits;
}

// The value of a run of digits, or 0 when it leaves the 32-bit range.
std::int32_t NumberValue(std::string_view digits) {
  std::int64_t n = 0;
  for (const char c : digits) {
    n = n * 10 + (c - '0');
    if (n > std::numeric_limits<std::int32_t>::max())
      return 0;
  }
  return static_cast<std::int32_t>(n);
}

}  // namespace

std::string PartNumberToStr(std::int32_t n) {
  if (n < 0)
    return "err";
  const std::string text = std::to_string(n);
  if (n < 10)
    return "00" + text;
  if (n < 100)
    return "0" + text;
  return text;
}

std::string PartFileName(const std::string& base, std::int32_t n) {
  return base + "." + PartNumberToStr(n);
}

std::int32_t PartNumberOfName(std::string_view name, std::string_view baseName) {
  const std::string_view digits = NumberText(name, baseName);
  const std::int32_t n = NumberValue(digits);
  // The one spelling PartFileName gives the number: no extra leading zeros.
  return n > 0 && PartNumberToStr(n) == digits ? n : 0;
}

bool IsPartLikeName(std::string_view name, std::string_view baseName) {
  return NumberText(name, baseName).size() >= 3;
}

bool IsFirstPartName(std::string_view path) {
  return path.ends_with(kFirstPartExtension);
}

std::string BaseOfFirstPart(std::string_view path) {
  return std::string(path.substr(0, path.size() - kFirstPartExtension.size()));
}

}  // namespace fendro
