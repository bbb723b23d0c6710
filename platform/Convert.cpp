/*
 * Parses decimal text into a signed 32-bit integer in one pass, raising the same error for
 * whatever does not fit.
 */
#include "Convert.h"

#include "Exceptions.h"

namespace fendro {

std::int32_t StrToInt(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t value = 0;
  const std::size_t first = i;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9')
      break;
    value = value * 10 + (c - '0');
    // Stops at the first excess, so a long digit string cannot overflow the 64-bit value;
    // "2147483648" fails here, while "-2147483648" equals its limit and passes.
    if (value > limit)
      break;
  }
  if (i == first || i != text.size() || value > limit) {
    throw EConvertError("'" + text + "' is not a valid integer value");
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace fendro
