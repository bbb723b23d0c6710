#include "SplitSetNames.h"

#include <charconv>
#include <iterator>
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

// Appends n's digits, at least three: built in place, since a set of many small parts names a
// part many times over.
void AppendPartNumber(std::string& text, std::int32_t n) {
  if (n < 0) {
    text += "err";
    return;
  }
  char digits[std::numeric_limits<std::int32_t>::digits10 + 3];
  const std::to_chars_result end = std::to_chars(std::begin(digits), std::end(digits), n);
  const auto count = static_cast<std::size_t>(end.ptr - digits);
  if (count < 3)
    text.append(3 - count, '0');
  text.append(digits, count);
}

}  // namespace

std::string PartNumberToStr(std::int32_t n) {
  std::string text;
  AppendPartNumber(text, n);
  return text;
}

std::string PartFileName(const std::string& base, std::int32_t n) {
  std::string name;
  name.reserve(base.size() + 12);
  name += base;
  name += '.';
  AppendPartNumber(name, n);
  return name;
}

std::int32_t PartNumberOfName(std::string_view name, std::string_view baseName) {
  const std::string_view digits = NumberText(name, baseName);
  const std::int32_t n = NumberValue(digits);
  // The one spelling PartFileName gives the number: three digits, or more without a leading
  // zero.
  return n > 0 && (digits.size() == 3 || digits.front() != '0') ? n : 0;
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
